/*
 * Runs UpdateManager's whole update check against a local HTTP server, a scripted console
 * presenter and a per-test config folder, then checks what it printed, logged, requested, alerted
 * and stored. Each check() writes the bundle's version and site address, installs a
 * RecordingPresenter, calls UpdateManager::init() and drains the main queue with its waits
 * fast-forwarded, so the load and the delayed alert are finished before the sinks are read. The
 * skip decision lives in three user-default keys, which some tests set or read directly to reach
 * states a single run cannot.
 */
#include "UpdateManager.h"

#include "AppKit/NSAlert.h"
#include "AppKit/NSPresenter.h"
#include "Dispatch/Dispatch.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/StandardOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>

#include "../../platform/appkit/tests/OpenedRecord.h"
#include "../../platform/foundation/tests/LoopbackHttpServer.h"
#include "ServiceBundleCopy.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Printed when no alert is due, either because the site is not newer or because a skip record
// holds; in the expected output it comes before the "检测更新" line.
const char* kUpToDate = "已经是最新版本了哦";

// The acf object is always the last of two pages, after one without acf, so every test also
// exercises reading only the last element; page(R"({"mac_version": 1.2})") gives [{"id": 1},
// {"acf": {"mac_version": 1.2}}].
std::string page(const std::string& acf) { return R"([{"id": 1}, {"acf": )" + acf + "}]"; }

// The console presenter on scripted answers, remembering what each alert showed, on which
// thread and when.
class RecordingPresenter : public NSConsolePresenter {
public:
    // text is the whole console rendering of an alert, informativeText comes from the NSAlert
    // itself, and at is compared with Run::started to prove the two-second delay.
    struct Shown {
        std::string text;
        std::string informativeText;
        bool onMainThread;
        dispatch_time_t at;
    };

    // The answers become the scripted input lines, and every piece of console output is appended
    // to output_.
    explicit RecordingPresenter(std::vector<std::string> answers)
        : NSConsolePresenter(std::make_shared<NSScriptedLines>(std::move(answers)),
                             [this](std::string_view text) { output_ += text; }) {}

    // output_ is cleared first so that text holds only this alert; the base class's return value,
    // the chosen button's index, is passed back unchanged to the manager.
    size_t presentAlert(const NSAlert& alert) override {
        output_.clear();
        const size_t chosen = NSConsolePresenter::presentAlert(alert);
        const std::lock_guard guard(lock_);
        shown_.push_back({output_, alert.informativeText(), dispatch_is_main_thread(), dispatch_now()});
        return chosen;
    }

    // Returns a copy taken under the lock, so the test thread can iterate it while alerts may
    // still arrive.
    std::vector<Shown> shown() const {
        const std::lock_guard guard(lock_);
        return shown_;
    }

private:
    std::string output_;  // written only on the main thread, inside presentAlert
    // Mutable so the const shown() can lock it.
    mutable std::mutex lock_;
    std::vector<Shown> shown_;
};

// One service bundle, user-default file, browser stand-in and presenter per test; the main
// queue's waits are fast-forwarded, so the 2.0 seconds before an alert take no real time.
class UpdateCheck : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME moves the user-defaults file into the test folder, and the reset makes the
    // shared defaults read from there instead of keeping an object from an earlier test.
    UpdateCheck() {
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        NSUserDefaults::resetStandardUserDefaults();
        // The script appends its first argument and a newline to the file "opened", which opened()
        // reads; chmod 0755 is needed before QW_URL_OPENER can run it.
        const auto opener = folder.write("opener", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (folder / "opened") + "'\n");
        chmod(opener.c_str(), 0755);
        setenv("QW_URL_OPENER", opener.c_str(), 1);
        copyServiceBundle(folder);
        // The user defaults belong to the main bundle's identifier: the bundle comes first.
        useBundle("1.0", "https://example.com");
        dispatch_main_set_fast_forward(true);
    }
    // Fast-forwarding is switched off and each shared global is cleared, so the next test starts
    // without this test's presenter, bundle, defaults or environment.
    ~UpdateCheck() override {
        dispatch_main_set_fast_forward(false);
        NSPresenter::setShared(nullptr);
        NSBundle::setMainBundle(nullptr);
        NSUserDefaults::resetStandardUserDefaults();
        unsetenv("QW_URL_OPENER");
        unsetenv("XDG_CONFIG_HOME");
    }

    // Rewriting Info.plist and re-pointing the main bundle on every call lets one test change the
    // version and site address between checks; the identifier stays fixed, so the defaults file
    // name stays the same.
    void useBundle(const std::string& version, const std::string& base) {
        folder.write("Service.xpc/Contents/Info.plist",
                     infoPlistXml({{"CFBundleIdentifier", "com.qorvi.watermark.service"},
                                   {"CFBundleShortVersionString", version},
                                   {"WebSiteBaseAddress", base}}));
        NSBundle::setMainBundle(NSBundle::bundleWithPath(folder / "Service.xpc"));
    }

    // lines are standard output lines, log is system log lines, requests are the request lines the
    // server received, and started is the dispatch time before init.
    struct Run {
        std::vector<std::string> lines;
        std::vector<RecordingPresenter::Shown> alerts;
        std::vector<std::string> log;
        std::vector<std::string> requests;
        dispatch_time_t started;
    };

    // One check of a bundle of version `version` against a site that answers `answer`; the
    // alert, if any, is answered with `buttons` (none: the end of input, the last button).
    Run check(const std::string& version, const std::string& answer, std::vector<std::string> buttons = {}) {
        // The server lives only for this check; its requests are read before it is destroyed on
        // return.
        LoopbackHttpServer site(answer);
        useBundle(version, site.baseAddress());
        auto presenter = std::make_shared<RecordingPresenter>(std::move(buttons));
        NSPresenter::setShared(presenter);
        // The sinks exist before init so that they catch the first printed line.
        StandardOutputSink out;
        SystemLogSink log;
        Run run;
        run.started = dispatch_now();
        UpdateManager::init();
        // Draining until idle also runs the fast-forwarded wait before the alert, so all output,
        // alerts and writes are done when the results are read.
        dispatch_main_run_until_idle();
        run.lines = out.lines();
        run.alerts = presenter->shown();
        run.log = log.lines();
        run.requests = site.requests();
        return run;
    }

    std::string defaultsFile() const { return folder / "config/com.qorvi.watermark.service.plist"; }
    // Used to prove that a check wrote nothing: the file exists only once the defaults were
    // synchronized.
    bool defaultsWritten() const { return std::filesystem::exists(defaultsFile()); }
    NSUserDefaults stored() const { return NSUserDefaults(defaultsFile()); }
    std::string opened() const { return fileContents(folder / "opened"); }

    // Writes the keys a previous skip would leave and synchronizes them to the file; with site
    // empty, the site key stays absent.
    void storeSkipRecord(bool skipped, const std::string& local, const std::optional<std::string>& site) {
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setBool(skipped, "NO_ALERt_AGAIN");
        defaults->setObject(local, "NO_ALERt_AGAIN_localVersionVersio");
        if (site) defaults->setObject(*site, "NO_ALERt_AGAIN_appStoreVersion");
        defaults->synchronize();
    }

    TemporaryFolder folder;
};

class UpdateCheckConcurrent : public UpdateCheck {};

}  // namespace

// A manager built without init already has its fields: the address is the base plus "/" plus
// appID_license, and its queue is its own, not the main one. The check then asks for pages whose
// slug is that same appID_license.
TEST_F(UpdateCheck, FieldsAndQuery) {
    LoopbackHttpServer site("[]");
    useBundle("1.0", site.baseAddress());
    UpdateManager manager;
    EXPECT_EQ(manager.appID_license, "qorviwatermarkplugin");
    EXPECT_EQ(manager.to_url_license, site.baseAddress() + "/qorviwatermarkplugin");
    EXPECT_TRUE(manager.group);
    EXPECT_TRUE(manager.queue);
    EXPECT_NE(manager.queue, dispatch_get_main_queue());

    const Run run = check("1.0", "[]");
    EXPECT_THAT(run.requests, ElementsAre("GET /wp-json/wp/v2/pages?slug=qorviwatermarkplugin HTTP/1.1"));
}

// The alert lists the three buttons in order, so the end of scripted input picks the third,
// "下次再说". The alert comes at least two seconds of dispatch time after the start and on the main
// thread, and nothing is stored or opened.
TEST_F(UpdateCheck, NewerVersionShowsTheAlertTwoSecondsLaterOnTheMainThread) {
    const Run run = check("1.0", page(R"({"mac_version": 1.2, "mac_new_content": "更快的渲染"})"));
    EXPECT_THAT(run.lines, ElementsAre("检测更新", "检测到新版本", "更快的渲染"));
    ASSERT_EQ(run.alerts.size(), 1u);
    const auto& alert = run.alerts[0];
    EXPECT_EQ(alert.text,
              "alert 0: 检测到新版本\n"
              "本地版本: 1.0\n最新版本: 1.2\n\n更新内容:\n更快的渲染\n"
              "  1. 去更新\n  2. 跳过本版本更新\n  3. 下次再说\n");
    EXPECT_TRUE(alert.onMainThread);
    EXPECT_GE(alert.at - run.started, std::chrono::seconds(2));
    // "下次再说" (the end of input answers the last button) changes nothing.
    EXPECT_FALSE(defaultsWritten());
    EXPECT_EQ(opened(), "");
}

// Versions are compared as floats, so the site's 1.10 equals the bundle's 1.1 and is below 1.9.
// Answers that are not a JSON array and unreadable bundle versions are logged; well-formed answers
// without a usable version are not, and neither is the non-UTF-8 answer. No case writes defaults.
TEST_F(UpdateCheck, DecisionTable) {
    struct Case {
        const char* name;
        std::string version;
        std::string answer;
        std::vector<std::string> lines;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"equal versions", "1.0", page(R"({"mac_version": 1.0})"), {kUpToDate, "检测更新"}, false},
        {"older site", "1.2", page(R"({"mac_version": 1.1})"), {kUpToDate, "检测更新"}, false},
        {"1.9 against 1.10", "1.9", page(R"({"mac_version": 1.10})"), {kUpToDate, "检测更新"}, false},
        {"1.10 is 1.1", "1.10", page(R"({"mac_version": 1.1})"), {kUpToDate, "检测更新"}, false},
        {"empty array", "1.0", "[]", {"检测更新"}, false},
        {"version in a string", "1.0", page(R"({"mac_version": "1.2"})"), {"检测更新"}, false},
        {"no acf object", "1.0", R"([{"acf": false}])", {"检测更新"}, false},
        {"last element no object", "1.0", R"([{"acf": {"mac_version": 2}}, 1])", {"检测更新"}, false},
        {"not JSON", "1.0", "<html>404</html>", {"检测更新"}, true},
        {"not an array", "1.0", R"({"acf": {"mac_version": 2}})", {"检测更新"}, true},
        {"not UTF-8", "1.0", "[\xFF]", {"检测更新"}, false},
        {"bundle version not a number", "1.2.3", page(R"({"mac_version": 2})"), {"检测更新"}, true},
        {"bundle version with a blank", " 1.0", page(R"({"mac_version": 2})"), {"检测更新"}, true},
    };
    for (const auto& c : cases) {
        const Run run = check(c.version, c.answer);
        EXPECT_EQ(run.lines, c.lines) << c.name;
        EXPECT_THAT(run.alerts, IsEmpty()) << c.name;
        EXPECT_EQ(!run.log.empty(), c.logged) << c.name;
        EXPECT_FALSE(defaultsWritten()) << c.name;
    }
}

// The integer 2 from the site is shown as "2.0", and the same text is what the skip stores.
TEST_F(UpdateCheck, SiteVersionTwoIsShownAndSkippedAsTwoPointZero) {
    const Run run = check("1.0", page(R"({"mac_version": 2, "mac_new_content": "x"})"), {"跳过本版本更新"});
    ASSERT_EQ(run.alerts.size(), 1u);
    EXPECT_THAT(run.alerts[0].informativeText, HasSubstr("最新版本: 2.0\n"));
    EXPECT_EQ(stored().stringForKey("NO_ALERt_AGAIN_appStoreVersion"), "2.0");
}

// With content missing or not a string, the informative text still ends with its label and a
// newline, and the printed content line is empty.
TEST_F(UpdateCheck, MissingContentEndsTheInformativeTextWithTheLabel) {
    for (const char* acf : {R"({"mac_version": 1.5})", R"({"mac_version": 1.5, "mac_new_content": 7})"}) {
        const Run run = check("1.0", page(acf));
        ASSERT_EQ(run.alerts.size(), 1u) << acf;
        EXPECT_EQ(run.alerts[0].informativeText, "本地版本: 1.0\n最新版本: 1.5\n\n更新内容:\n") << acf;
        EXPECT_THAT(run.lines, ElementsAre("检测更新", "检测到新版本", "")) << acf;
    }
}

TEST_F(UpdateCheck, GoToUpdateOpensTheProductPage) {
    LoopbackHttpServer unused("[]", 0);
    const Run run = check("1.0", page(R"({"mac_version": 1.2})"), {"去更新"});
    ASSERT_EQ(run.alerts.size(), 1u);
    // The browser stand-in runs on its own: wait for the line it writes.
    const std::string opened = waitForFile(folder / "opened", [](const std::string& text) {
        return text.find('\n') != std::string::npos;
    });
    // The opened address is the site's base address followed by "/qorviwatermarkplugin", as in
    // to_url_license; choosing "去更新" stores nothing.
    EXPECT_THAT(opened, HasSubstr("/qorviwatermarkplugin\n"));
    EXPECT_THAT(opened, HasSubstr("http://127.0.0.1:"));
    EXPECT_FALSE(defaultsWritten());
}

// A skip stores the flag together with the exact local and site version texts. Facing the same
// pair again, the check keeps the file byte for byte. A newer site version rewrites the flag to
// false but keeps the local text. Once the bundle reaches the skipped version, false is also
// written although no alert would have shown anyway.
TEST_F(UpdateCheck, SkippedPairOfVersionsAcrossChecks) {
    // Bundle 1.0, site 1.2: the user skips.
    Run run = check("1.0", page(R"({"mac_version": 1.2})"), {"跳过本版本更新"});
    ASSERT_EQ(run.alerts.size(), 1u);
    EXPECT_TRUE(stored().boolForKey("NO_ALERt_AGAIN"));
    EXPECT_EQ(stored().stringForKey("NO_ALERt_AGAIN_localVersionVersio"), "1.0");
    EXPECT_EQ(stored().stringForKey("NO_ALERt_AGAIN_appStoreVersion"), "1.2");
    EXPECT_THAT(fileContents(defaultsFile()), HasSubstr("<true/>"));

    // The same pair again: no alert, nothing changed.
    const std::string before = fileContents(defaultsFile());
    run = check("1.0", page(R"({"mac_version": 1.2})"));
    EXPECT_THAT(run.alerts, IsEmpty());
    EXPECT_THAT(run.lines, ElementsAre(kUpToDate, "检测更新"));
    EXPECT_EQ(fileContents(defaultsFile()), before);

    // A newer site version: the record no longer holds, the alert returns.
    run = check("1.0", page(R"({"mac_version": 1.3})"));
    EXPECT_EQ(run.alerts.size(), 1u);
    EXPECT_FALSE(stored().boolForKey("NO_ALERt_AGAIN"));
    EXPECT_EQ(stored().stringForKey("NO_ALERt_AGAIN_localVersionVersio"), "1.0");  // never removed

    // Skip again, then the bundle catches up with the site: false, and nothing shown.
    run = check("1.0", page(R"({"mac_version": 1.2})"), {"跳过本版本更新"});
    EXPECT_EQ(run.alerts.size(), 1u);
    EXPECT_TRUE(stored().boolForKey("NO_ALERt_AGAIN"));
    run = check("1.2", page(R"({"mac_version": 1.2})"));
    EXPECT_THAT(run.alerts, IsEmpty());
    EXPECT_THAT(run.lines, ElementsAre(kUpToDate, "检测更新"));
    EXPECT_FALSE(stored().boolForKey("NO_ALERt_AGAIN"));
}

// "下次再说" persists nothing, so the same alert comes back at every later check.
TEST_F(UpdateCheck, LaterKeepsAlertingAtTheNextCheck) {
    for (int i = 0; i < 2; ++i) {
        const Run run = check("1.0", page(R"({"mac_version": 1.2})"), {"下次再说"});
        EXPECT_EQ(run.alerts.size(), 1u);
    }
    EXPECT_FALSE(defaultsWritten());
}

// With only the flag set and no version texts, even site version 9.0 gets no alert and the file
// stays as it was before the check.
TEST_F(UpdateCheck, SkipFlagWithoutARecordSuppressesEveryAlert) {
    NSUserDefaults::standardUserDefaults()->setBool(true, "NO_ALERt_AGAIN");
    const std::string before = fileContents(defaultsFile());
    const Run run = check("1.0", page(R"({"mac_version": 9.0})"));
    EXPECT_THAT(run.alerts, IsEmpty());
    EXPECT_THAT(run.lines, ElementsAre(kUpToDate, "检测更新"));
    EXPECT_EQ(fileContents(defaultsFile()), before);
}

// Unreadable stored texts count as 0. In the first case the local "abc" and the bundle "0" both
// read as 0, and the missing site text is compared as 0 against the site's 0, so the record holds
// and the flag stays true. In the other cases "x" reads as 0, which differs from the site's
// answer, so false is written.
TEST_F(UpdateCheck, SkipRecordTextsThatDoNotReadCountAsZero) {
    struct Case {
        const char* local;
        std::optional<std::string> site;
        std::string siteAnswer;
        size_t alerts;
    };
    const Case cases[] = {
        // "abc" reads as 0 and the local version 0 matches; a missing site text is "0".
        {"abc", std::nullopt, page(R"({"mac_version": 0})"), 0},
        // The record does not match: false is written, then no alert since 0 is not above 1.0.
        {"1.0", std::string("x"), page(R"({"mac_version": 0.5})"), 0},
        {"1.0", std::string("x"), page(R"({"mac_version": 1.5})"), 1},
    };
    for (const auto& c : cases) {
        storeSkipRecord(true, c.local, c.site);
        // The bundle version is "0" only in the "abc" case, so that the local side of the record
        // matches there.
        const std::string version = std::string(c.local) == "abc" ? "0" : "1.0";
        const Run run = check(version, c.siteAnswer);
        EXPECT_EQ(run.alerts.size(), c.alerts) << c.local;
        const bool matched = std::string(c.local) == "abc";
        EXPECT_EQ(stored().boolForKey("NO_ALERt_AGAIN"), matched) << c.local;
        // Removing the file and resetting the defaults gives each case a fresh start; without
        // this, the false written by one case would become the next case's record.
        std::filesystem::remove(defaultsFile());
        NSUserDefaults::resetStandardUserDefaults();
    }
}

// The WebSiteBaseAddress user default overrides the bundle's value even though the bundle is set
// afterwards. Each address that is not http or https, including empty text, prints only the start
// line and logs exactly one line.
TEST_F(UpdateCheck, BaseAddressFromUserDefaultsAndItsSchemes) {
    LoopbackHttpServer site(page(R"({"mac_version": 1.2})"));
    // The user default wins over the bundle's value.
    NSUserDefaults::standardUserDefaults()->setObject(site.baseAddress(), "WebSiteBaseAddress");
    useBundle("1.0", "https://example.com");
    EXPECT_EQ(UpdateManager().to_url_license, site.baseAddress() + "/qorviwatermarkplugin");

    auto presenter = std::make_shared<RecordingPresenter>(std::vector<std::string>{});
    NSPresenter::setShared(presenter);
    UpdateManager::init();
    dispatch_main_run_until_idle();
    EXPECT_EQ(site.requests().size(), 1u);
    EXPECT_EQ(presenter->shown().size(), 1u);

    for (const char* base : {"ftp://127.0.0.1", "file://", "not an address", ""}) {
        NSUserDefaults::standardUserDefaults()->setObject(std::string(base), "WebSiteBaseAddress");
        StandardOutputSink out;
        SystemLogSink log;
        UpdateManager::init();
        dispatch_main_run_until_idle();
        EXPECT_THAT(out.lines(), ElementsAre("检测更新")) << base;
        ASSERT_EQ(log.lines().size(), 1u) << base;
        EXPECT_THAT(log.lines()[0], HasSubstr("not a valid http or https URL")) << base;
    }
    // The product page of an invalid address is not opened.
    UpdateManager manager;
    manager.openProductPage();
    EXPECT_EQ(opened(), "");
}

TEST_F(UpdateCheck, FailedLoadEndsQuietly) {
    int port = 0;
    {
        // The server is destroyed at the end of this block, so the port it held is no longer
        // served when the check connects to it.
        LoopbackHttpServer gone("", 0);
        port = gone.port();
    }
    useBundle("1.0", "http://127.0.0.1:" + std::to_string(port));
    StandardOutputSink out;
    SystemLogSink log;
    UpdateManager::init();
    dispatch_main_run_until_idle();
    // A failed load prints only the start line, logs nothing and stores nothing.
    EXPECT_THAT(out.lines(), ElementsAre("检测更新"));
    EXPECT_THAT(log.lines(), IsEmpty());
    EXPECT_FALSE(defaultsWritten());
}

// Two init calls make two requests and two alerts, and the scripted answers are used in order.
// Whichever alert receives which answer, "下次再说" writes nothing and the skip writes true, so the
// flag ends true. Only weak pointers are held, so the managers' expiry shows that the finished
// checks keep no references.
TEST_F(UpdateCheckConcurrent, TwoChecksRunIndependentlyAndEachAlerts) {
    LoopbackHttpServer site(page(R"({"mac_version": 1.2, "mac_new_content": "c"})"));
    useBundle("1.0", site.baseAddress());
    auto presenter = std::make_shared<RecordingPresenter>(std::vector<std::string>{"下次再说", "跳过本版本更新"});
    NSPresenter::setShared(presenter);
    StandardOutputSink out;
    std::weak_ptr<UpdateManager> first = UpdateManager::init();
    std::weak_ptr<UpdateManager> second = UpdateManager::init();
    dispatch_main_run_until_idle();
    EXPECT_EQ(site.requests().size(), 2u);
    ASSERT_EQ(presenter->shown().size(), 2u);
    for (const auto& shown : presenter->shown()) EXPECT_TRUE(shown.onMainThread);
    const auto lines = out.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "检测更新"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "检测到新版本"), 2);
    EXPECT_TRUE(stored().boolForKey("NO_ALERt_AGAIN"));
    // Done: nothing keeps the objects any longer.
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
}
