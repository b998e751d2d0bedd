/*
 * Runs one update check against the web site. If the site's version is newer than the bundle's and
 * that pair was not skipped, it shows an alert on the main queue. init queues checkForUpdate on
 * the object's own queue. The check loads the page query, takes the version with parseSiteAnswer,
 * compares it as a float with the bundle's version and schedules showUpdateAlert. The alert either
 * opens the product page or calls skipThisVersion, whose entries the next check reads back.
 */
#include "UpdateManager.h"

#include "AppKit/NSAlert.h"
#include "AppKit/NSWorkspace.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLLoading.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/StandardOutput.h"
#include "UpdateAnswer.h"
#include "WebSiteAddress.h"

using namespace update_answer;

namespace {

// The skip flag and the two version texts it was set for, written by skipThisVersion and read by
// checkForUpdate.
const std::string kSkipped = "NO_ALERt_AGAIN";
const std::string kSkippedLocalVersion = "NO_ALERt_AGAIN_localVersionVersio";
const std::string kSkippedSiteVersion = "NO_ALERt_AGAIN_appStoreVersion";
const std::string kUpToDate = "已经是最新版本了哦";

std::shared_ptr<NSBundle> serviceBundle() { return NSBundle::bundleForClass("UpdateManager"); }

// A label of the update alert: its own text is the key and the fallback.
std::string label(const std::string& text) {
    // A label missing from the "Localizable_upate" table of the service bundle shows its own text.
    return NSLocalizedStringWithDefaultValue(text, "Localizable_upate", *serviceBundle(), text, "");
}

}  // namespace

UpdateManager::UpdateManager()
    : to_url_license(webSiteBaseAddress(*serviceBundle()).value_or("") + "/qorviwatermarkplugin") {}

std::shared_ptr<UpdateManager> UpdateManager::init() {
    auto manager = std::make_shared<UpdateManager>();
    // The block holds a shared pointer, so the object outlives a dropped result of init, which
    // checkForUpdate needs when it calls shared_from_this.
    dispatch_group_async(manager->group, manager->queue, [manager] {
        manager->checkForUpdate();
        writeLineToStandardOutput("检测更新");
    });
    return manager;
}

void UpdateManager::checkForUpdate() {
    const auto bundle = serviceBundle();

    // 1. The page query, loaded as UTF-8 text.
    const std::string query =
        webSiteBaseAddress(*bundle).value_or("") + "/wp-json/wp/v2/pages?slug=" + appID_license;
    const auto url = NSURL::URLWithString(query);
    if (!url || !url->isWebURL()) {
        NSLog("Update check: the query address is not a valid http or https URL: " + query);
        return;
    }
    // A site that cannot be reached or answers with bytes that are not UTF-8 ends the check
    // quietly: being offline is no fault worth a line.
    NSErrorPtr error;
    const auto text = stringWithContentsOfURL(*url, &error);
    if (!text) return;

    // 2, 3. The last page's version and content.
    AnswerProblem problem = AnswerProblem::none;
    const auto answer = parseSiteAnswer(*text, &problem);
    // Only an answer that is not a JSON array is logged; one without a usable version ends the
    // check quietly.
    if (!answer) {
        if (problem == AnswerProblem::notJsonArray) NSLog("Update check: the answer is not a JSON array");
        return;
    }

    // 4. Both versions.
    const auto localText = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString");
    // readVersion takes "1.2" as 1.2f but refuses "1.2.3", so such a bundle version, like a
    // missing one, stops the check.
    const auto localVersion = localText ? readVersion(*localText) : std::nullopt;
    if (!localVersion) {
        NSLog("Update check: the bundle's CFBundleShortVersionString is not one decimal number: " +
              localText.value_or("(none)"));
        return;
    }
    const float L = *localVersion;
    // Both sides compare as floats; a site value beyond FLT_MAX becomes infinity instead of an
    // undefined conversion.
    const float R = nearestFloat(answer->version);

    // 5, 6. The decision, with the record of a skipped pair of versions.
    const auto defaults = NSUserDefaults::standardUserDefaults();
    const bool skipped = defaults->boolForKey(kSkipped);
    const auto skippedLocal = defaults->stringForKey(kSkippedLocalVersion);
    bool due = false;
    if (!skippedLocal) {
        due = R > L && !skipped;
    } else {
        // Recorded texts are read back as floats like the live versions, and an unreadable or
        // missing one counts as 0.
        const float SL = readVersion(*skippedLocal).value_or(0.0f);
        const float SR = readVersion(defaults->stringForKey(kSkippedSiteVersion).value_or("0")).value_or(0.0f);
        // Example: after a skip at L 1.2 and R 1.3, a later check with the same pair stays quiet.
        // A site version of 1.4 breaks the match, clears the flag, and is due since 1.4 > 1.2.
        if (L == SL && R == SR && skipped) {
            writeLineToStandardOutput(kUpToDate);
            return;
        }
        defaults->setBool(false, kSkipped);
        defaults->synchronize();
        due = R > L;
    }
    if (!due) {
        writeLineToStandardOutput(kUpToDate);
        return;
    }

    // 7. The alert, on the main queue 2.0 seconds from now.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(2.0 * NSEC_PER_SEC)), dispatch_get_main_queue(),
                   [self = shared_from_this(), L, R, siteVersion = answer->version, localText = *localText,
                    content = answer->content] { self->showUpdateAlert(L, R, siteVersion, localText, content); });
}

void UpdateManager::showUpdateAlert(float localVersion, float siteVersion, double siteVersion64,
                                    const std::string& localVersionText, const std::string& updateContent) {
    writeLineToStandardOutput("检测到新版本");
    NSAlert alert;
    alert.setMessageText(label("检测到新版本"));
    alert.setInformativeText(label("本地版本") + ": " + shortestText(localVersion) + "\n" + label("最新版本") + ": " +
                             shortestText(siteVersion) + "\n\n" + label("更新内容") + ":\n" + updateContent);
    writeLineToStandardOutput(updateContent);
    alert.addButtonWithTitle(label("去更新"));
    alert.addButtonWithTitle(label("跳过本版本更新"));
    alert.addButtonWithTitle(label("下次再说"));
    // Only the first two buttons act; the third leaves the defaults as they are, so the next check
    // alerts again.
    switch (alert.runModal()) {
        case NSAlertFirstButtonReturn:
            openProductPage();
            break;
        case NSAlertSecondButtonReturn:
            // The record holds the site's double as text and the bundle's version text as read,
            // which the next check reads back with readVersion.
            skipThisVersion(shortestText(siteVersion64), localVersionText);
            break;
        default:
            break;
    }
}

void UpdateManager::openProductPage() {
    if (const auto url = NSURL::URLWithString(to_url_license)) NSWorkspace::sharedWorkspace()->openURL(*url);
}

void UpdateManager::skipThisVersion(const std::string& siteVersionText, const std::string& localVersionText) {
    const auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBool(true, kSkipped);
    defaults->setObject(localVersionText, kSkippedLocalVersion);
    defaults->setObject(siteVersionText, kSkippedSiteVersion);
    defaults->synchronize();
}
