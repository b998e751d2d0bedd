#include "MyVC.h"

#include <functional>

#include "AppKit/NSApplication.h"
#include "AppKit/NSException.h"
#include "Foundation/NSFileManager.h"
#include "InstallerLog.h"

using qw::installer::logLine;

namespace {

std::string localized(const std::string& key) { return NSLocalizedString(key, ""); }

// A symbolic link at the path itself (dangling or not); links above it do not count.
bool isSymbolicLink(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

// The alert that closes an action: "完成" when it succeeded, otherwise "失败" with what went wrong.
// The outcome is also the program's exit status until the next action, so that a script that
// drives the installer learns whether its last install or uninstall failed.
void showOutcome(const std::optional<std::string>& failure) {
    NSApplication::sharedApplication()->setExitStatus(failure ? 1 : 0);
    const auto alert = std::make_shared<NSAlert>();
    if (!failure) {
        alert->setAlertStyle(NSAlertStyleWarning);
        alert->setMessageText(localized("完成"));
    } else {
        alert->setAlertStyle(NSAlertStyleCritical);
        alert->setMessageText(localized("失败"));
        alert->setInformativeText(*failure);
    }
    alert->runModal();
}

const NSNibConnectionTable<MyVC>& actions() {
    static const NSNibConnectionTable<MyVC> table({},
                                                  {
                                                      {"install:", &MyVC::install},
                                                      {"testdj:", &MyVC::testdj},
                                                      {"language_popup_cl:", &MyVC::language_popup_cl},
                                                  });
    return table;
}

// The seven outlets, by the names the storyboard uses; the window cannot do without any of them.
struct Outlet {
    NSNibConnectionTable<MyVC>::Outlet connection;
    std::function<bool(const MyVC&)> connected;
};
template <class View>
Outlet outlet(std::string_view name, std::weak_ptr<View> MyVC::*member) {
    return {nibOutlet(name, member), [member](const MyVC& controller) { return !(controller.*member).expired(); }};
}
const std::vector<Outlet>& outlets() {
    static const std::vector<Outlet> list = {
        outlet("v_info", &MyVC::v_info),
        outlet("wocomee", &MyVC::wocomee),
        outlet("info_wocome", &MyVC::info_wocome),
        outlet("install_bu", &MyVC::install_bu),
        outlet("del_bu", &MyVC::del_bu),
        outlet("language_text", &MyVC::language_text),
        outlet("language_popup", &MyVC::language_popup),
    };
    return list;
}

[[maybe_unused]] const bool kRegistered = NSViewController::registerClass(
    "MyVC", [](const NSStoryboardCoder& coder) -> std::shared_ptr<NSViewController> { return std::make_shared<MyVC>(coder); });

}  // namespace

MyVC::MyVC(const NSStoryboardCoder& coder) : NSViewController(coder) {}

MyVC::MyVC(std::optional<std::string> nibName, std::shared_ptr<NSBundle> bundle)
    : NSViewController(std::move(nibName), std::move(bundle)) {}

std::filesystem::path MyVC::effectFolder(const std::string& name) {
    // The home folder as the file manager reports it, then fixed components only.
    std::filesystem::path folder = NSFileManager::defaultManager()->homeDirectoryForCurrentUser();
    for (const char* component : {"Movies", "Motion Templates.localized", "Effects.localized", "QorviEffects"}) {
        folder /= component;
    }
    return folder / name;
}

bool MyVC::setOutlet(std::string_view name, const NSViewPtr& view) {
    for (const auto& outlet : outlets()) {
        if (name == outlet.connection.name) return outlet.connection.connect(*this, view);
    }
    return false;
}

bool MyVC::performAction(std::string_view action, const NSViewPtr& sender) {
    return actions().performAction(*this, action, sender);
}

bool MyVC::hasAction(std::string_view action) const { return actions().hasAction(action); }

void MyVC::viewDidLoad() {
    // The window cannot work without its seven views and the version: refuse to start instead.
    for (const auto& outlet : outlets()) {
        if (!outlet.connected(*this)) {
            throw NSInternalInconsistencyException("the storyboard scene of MyVC does not connect the outlet \"" +
                                                   std::string(outlet.connection.name) + "\"");
        }
    }
    const auto version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    if (!version) {
        throw NSInternalInconsistencyException("the bundle's Info.plist has no CFBundleShortVersionString text");
    }

    NSViewController::viewDidLoad();
    logLine({"界面"});
    language_text.lock()->setStringValue(localized("Final Cut Pro X 插件语言"));
    v_info.lock()->setStringValue(localized("版本") + ":" + *version);
    const auto popup = language_popup.lock();
    popup->removeAllItems();
    for (size_t i = 0; i < supportedLanguages.size(); ++i) {
        popup->addItemWithTitle(supportedLanguages[i]);
        popup->lastItem()->setTag(static_cast<int64_t>(i));
    }
    popup->selectItemAtIndex(0);
    wocomee.lock()->setStringValue(localized("欢迎使用") + "《" + localname + "》" + localized("安装程序"));
    info_wocome.lock()->setStringValue(localized("点击安装按钮，完成安装。插件将在Final Cut Pro和Motion效果面板展示"));
    install_bu.lock()->setTitle(localized("安装"));
    del_bu.lock()->setTitle(localized("卸载"));
    language_popup_cl(nullptr);
}

void MyVC::install(const NSViewPtr&) {
    createFolderIfMissing(_out_path);
    const auto fm = NSFileManager::defaultManager();
    // A link at the effect folder leads somewhere the user chose (or nowhere): it is in place as
    // an installation is, and only the user's yes replaces it, the link itself and never what it
    // leads to. Without that yes nothing is written through it (copyBundleResource refuses).
    if (isSymbolicLink(_out_path) || fm->fileExistsAtPath(_out_path / (fileNema + "." + fileNema_Extension))) {
        const auto question = makeYesNoAlert(localized("发现文件存在"), localized("是否覆盖"));
        if (question->runModal() == NSAlertFirstButtonReturn) {
            logLine({"执行删除文件"});
            NSErrorPtr error;
            if (fm->removeItemAtPath(_out_path, &error)) {
                logLine({"删除完成"});
                createFolderIfMissing(_out_path);
            } else {
                logLine({"错误", error->localizedDescription()});
            }
        }
    }
    // Each copy is attempted whatever the others gave.
    bool allCopied = copyBundleResource(small, small_Extension, _out_path);
    allCopied = copyBundleResource(large, large_Extension, _out_path) && allCopied;
    allCopied = copyBundleResource(fileNema, fileNema_Extension, _out_path) && allCopied;

    showOutcome(allCopied ? std::nullopt : std::optional(localized("复制模板到FCPX失败")));
}

void MyVC::testdj(const NSViewPtr&) {
    logLine({"jjj"});
    NSErrorPtr error;
    std::optional<std::string> failure;
    if (NSFileManager::defaultManager()->removeItemAtPath(_out_path, &error)) {
        logLine({"删除完成"});
    } else {
        failure = error->localizedDescription();
        logLine({"错误", *failure});
    }
    showOutcome(failure);
}

void MyVC::language_popup_cl(const NSViewPtr&) {
    // The chosen language is read and kept nowhere: no text of the installer depends on it yet.
    if (const auto popup = language_popup.lock()) {
        if (const auto item = popup->selectedItem()) static_cast<void>(item->tag());
    }
}

void MyVC::createFolderIfMissing(const std::filesystem::path& path) {
    const auto fm = NSFileManager::defaultManager();
    if (fm->fileExistsAtPath(path)) return;
    NSErrorPtr error;
    if (fm->createDirectoryAtPath(path, true, &error)) {
        logLine({"创建路径完成"});
    } else {
        logLine({"错误", error->localizedDescription()});
    }
}

std::shared_ptr<NSAlert> MyVC::makeYesNoAlert(const std::string& message, const std::string& information) {
    auto alert = std::make_shared<NSAlert>();
    alert->setMessageText(message);
    alert->setInformativeText(information);
    alert->addButtonWithTitle(localized("是"));
    alert->addButtonWithTitle(localized("否"));
    return alert;
}

bool MyVC::copyBundleResource(const std::string& name, const std::string& type,
                              const std::filesystem::path& folder) {
    const auto source = NSBundle::mainBundle()->pathForResource(name, type);
    if (!source) {
        logLine({"获取文件失败", name});
        return false;
    }
    const std::string fileName = name + "." + type;
    NSErrorPtr error;
    if (isSymbolicLink(folder)) {
        // A link still here was kept by the user ("否") or could not be removed: what it leads to
        // is not ours to fill.
        error = std::make_shared<NSError>(NSCocoaErrorDomain, NSFileWriteUnknownError,
                                          "“" + fileName + "” couldn’t be copied to “" + folder.filename().string() +
                                              "” because that folder is a symbolic link.");
    } else if (NSFileManager::defaultManager()->copyItemAtPath(*source, folder / fileName, &error)) {
        return true;
    }
    logLine({"拷贝失败", error->description()});
    return false;
}
