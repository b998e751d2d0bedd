// One background check of the maker's web site for a newer version of the effect, with the
// alert that offers the product page, skipping this pair of versions, or a later reminder.
//
//   UpdateManager::init();        // starts the check and returns at once; the result may be
//                                 // dropped: the queued check and the alert keep it alive
//
// The check runs on the object's own concurrent queue and writes "检测更新" on standard output
// when it is done; an alert, when due, is shown on the main queue 2.0 seconds after the decision,
// so the program's main thread must run the main queue (dispatch_main_run_until_idle). Versions
// and settings come from the bundle that holds this class (the service bundle; the main bundle
// unless NSBundle::registerClass names another), the user-default entries from the standard user
// defaults.
#pragma once

#include "Dispatch/Dispatch.h"

#include <memory>
#include <string>

class UpdateManager : public std::enable_shared_from_this<UpdateManager> {
public:
    // Makes the object and submits its one check to `queue` as a member of `group`.
    static std::shared_ptr<UpdateManager> init();

    // The check; runs on `queue`.
    void checkForUpdate();
    // Shows the alert and acts on the button pressed; runs on the main queue.
    void showUpdateAlert(float localVersion, float siteVersion, double siteVersion64, const std::string& localVersionText,
                         const std::string& updateContent);
    // Opens `to_url_license` in the browser when it is a valid http or https URL.
    void openProductPage();
    // Records the skipped pair of versions in the user defaults.
    void skipThisVersion(const std::string& siteVersionText, const std::string& localVersionText);

    const std::string appID_license = "qorviwatermarkplugin";
    std::string to_url_license;  // the web site base address followed by "/qorviwatermarkplugin"
    const dispatch_group_t group = dispatch_group_create();
    const dispatch_queue_t queue =
        dispatch_queue_create("com.qorvi.watermark.service.UpdateManager", DISPATCH_QUEUE_CONCURRENT);

    UpdateManager();  // use init: it starts the check
};
