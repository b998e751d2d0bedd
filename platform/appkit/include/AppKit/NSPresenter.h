// Who shows modal user interface and gets the user's choice. The platform's screen is, here,
// a presenter: the console presenter by default, a scripted one in tests.
//
//   NSPresenter::setShared(std::make_shared<NSConsolePresenter>(
//       std::make_shared<NSScriptedLines>(std::vector<std::string>{"跳过本版本更新"}),
//       [&](std::string_view text) { shown += text; }));
#pragma once

#include "AppKit/NSInputLines.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NSAlert;

class NSPresenter {
public:
    virtual ~NSPresenter() = default;
    // Shows `alert` (which has at least one button) and answers the index of the chosen button.
    virtual size_t presentAlert(const NSAlert& alert) = 0;

    // The presenter that alerts ask; the console presenter on standard input and standard error
    // until a program or test sets another. Safe from any thread.
    static std::shared_ptr<NSPresenter> shared();
    // Nothing: back to the console presenter.
    static void setShared(std::shared_ptr<NSPresenter> presenter);
};

// Shows everything as text and reads the choices as lines, each the title of the thing chosen.
// An alert is shown as
//
//   alert <style number>: <message text>
//   <informative text, when there is one>
//     1. <first button's title>
//     2. <second button's title>
//
// with every text passed through escapeForTerminal (the message and informative text keep their
// line feeds and tabs; a title stays on its line), and answered by a line holding one button's
// title; a line that names no button gets a hint
// and the next line is read; at the end of input the alert answers with its last button, so
// that nothing is chosen for the user.
class NSConsolePresenter : public NSPresenter {
public:
    using Output = std::function<void(std::string_view text)>;

    // Reads from `input` (standard input's lines when null) and writes through `output`
    // (standard error when empty).
    explicit NSConsolePresenter(std::shared_ptr<NSInputLineSource> input = nullptr, Output output = {});

    size_t presentAlert(const NSAlert& alert) override;

protected:
    // Writes `text` as it is, in one piece.
    void show(std::string_view text) const;
    // Reads lines until one equals one of `titles` and answers its index; a line that names
    // none gets a hint listing them. Nothing at the end of input.
    std::optional<size_t> chooseByTitle(const std::vector<std::string>& titles);
    const std::shared_ptr<NSInputLineSource>& input() const { return input_; }

private:
    std::shared_ptr<NSInputLineSource> input_;
    Output output_;
};
