// The installer window's controller: greets the user, shows the version and the language popup,
// and installs or removes the effect's template and thumbnails in the effect folder
//   <home>/Movies/Motion Templates.localized/Effects.localized/QorviEffects/Qorvi动态水印
// Made from the storyboard scene "MyVCid", which connects its seven outlets and binds the
// install button to install:, the uninstall button to testdj: and the popup to language_popup_cl:.
// Each action ends with its alert, "完成" or "失败", and sets the application's exit status to
// match (0 or 1). A symbolic link at the effect folder is never written or removed through:
// install asks before it replaces the link itself, and uninstall removes only the link.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AppKit/NSAlert.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSPopUpButton.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSViewController.h"
#include "Foundation/NSBundle.h"

class MyVC : public NSViewController {
public:
    // initWithCoder: (the storyboard) and initWithNibName:bundle: (code): the same members.
    explicit MyVC(const NSStoryboardCoder& coder);
    MyVC(std::optional<std::string> nibName, std::shared_ptr<NSBundle> bundle);

    void viewDidLoad() override;

    // Actions; the sender is ignored.
    void install(const NSViewPtr& sender);
    void testdj(const NSViewPtr& sender);
    void language_popup_cl(const NSViewPtr& sender);

    // Both initialisers set these, in this order, from the values written here.
    std::weak_ptr<NSTextField> v_info;
    const std::string localname = NSLocalizedString("Qorvi动态水印", "");
    std::string fileNema = "Qorvi动态水印";
    const std::string fileNema_Extension = "moef";
    const std::string small = "small";
    const std::string small_Extension = "png";
    const std::string large = "large";
    const std::string large_Extension = "png";
    std::weak_ptr<NSTextField> wocomee;
    std::weak_ptr<NSTextField> info_wocome;
    std::weak_ptr<NSButton> install_bu;
    std::weak_ptr<NSButton> del_bu;
    const std::vector<std::string> supportedLanguages = {NSLocalizedString("中文", ""), NSLocalizedString("英文", "")};
    // The effect folder (a file URL, held as its path): the home folder and fixed components only.
    const std::filesystem::path _out_path = effectFolder(fileNema);
    std::weak_ptr<NSTextField> language_text;
    std::weak_ptr<NSPopUpButton> language_popup;

    // The storyboard's connections: the seven outlets and the three actions, by name.
    bool setOutlet(std::string_view name, const NSViewPtr& view) override;
    bool performAction(std::string_view action, const NSViewPtr& sender) override;
    bool hasAction(std::string_view action) const override;

private:
    // <home>/Movies/Motion Templates.localized/Effects.localized/QorviEffects/<name>
    static std::filesystem::path effectFolder(const std::string& name);
    void createFolderIfMissing(const std::filesystem::path& path);
    std::shared_ptr<NSAlert> makeYesNoAlert(const std::string& message, const std::string& information);
    bool copyBundleResource(const std::string& name, const std::string& type, const std::filesystem::path& folder);
};
