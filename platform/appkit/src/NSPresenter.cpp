#include "AppKit/NSPresenter.h"

#include "AppKit/NSAlert.h"

#include "Foundation/StandardOutput.h"
#include "Foundation/TerminalText.h"
#include "ProcessRegistry.h"

namespace {

qw::appkit::SharedSlot<NSPresenter, NSConsolePresenter>& sharedSlot() {
    static qw::appkit::SharedSlot<NSPresenter, NSConsolePresenter> slot;
    return slot;
}

}  // namespace

std::shared_ptr<NSPresenter> NSPresenter::shared() { return sharedSlot().get(); }

void NSPresenter::setShared(std::shared_ptr<NSPresenter> presenter) { sharedSlot().set(std::move(presenter)); }

NSConsolePresenter::NSConsolePresenter(std::shared_ptr<NSInputLineSource> input, Output output)
    : input_(input ? std::move(input) : NSStandardInputLines::shared()),
      output_(output ? std::move(output) : Output(writeToStandardError)) {}

void NSConsolePresenter::show(std::string_view text) const { output_(text); }

std::optional<size_t> NSConsolePresenter::chooseByTitle(const std::vector<std::string>& titles) {
    while (auto line = input_->readLine()) {
        for (size_t i = 0; i < titles.size(); ++i) {
            if (titles[i] == *line) return i;
        }
        std::string hint = "\"" + escapeForTerminal(*line, TerminalLines::Single) + "\" names nothing here; answer with one of:";
        for (const auto& title : titles) hint += " \"" + escapeForTerminal(title, TerminalLines::Single) + "\"";
        show(hint + "\n");
    }
    return std::nullopt;
}

size_t NSConsolePresenter::presentAlert(const NSAlert& alert) {
    // The texts can come from outside (an update answer): they are shown, never obeyed. The
    // message may run over several lines; a button's title is one line of the list.
    std::string text = "alert " + std::to_string(static_cast<long>(alert.alertStyle())) + ": " +
                       escapeForTerminal(alert.messageText(), TerminalLines::Kept) + "\n";
    if (!alert.informativeText().empty())
        text += escapeForTerminal(alert.informativeText(), TerminalLines::Kept) + "\n";
    std::vector<std::string> titles;
    for (const auto& button : alert.buttons()) {
        titles.push_back(button->title());
        text += "  " + std::to_string(titles.size()) + ". " + escapeForTerminal(button->title(), TerminalLines::Single) + "\n";
    }
    // The progress line stays away while the alert waits: the answer is typed below the alert.
    const StandardErrorStatusLinePause pause;
    show(text);
    if (titles.empty()) return 0;
    return chooseByTitle(titles).value_or(titles.size() - 1);
}
