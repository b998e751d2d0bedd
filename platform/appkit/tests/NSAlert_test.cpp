/*
 * Tests alerts shown through the console presenter. Scripted input lines answer by button title,
 * and the output shows a style number, the message, the informative text and numbered buttons.
 * Text from outside is escaped rather than passed raw to the terminal. Also covers a custom
 * presenter, reading lines from a file descriptor with a length cap, and concurrent readers
 * sharing scripted lines.
 */
#include "AppKit/NSAlert.h"
#include "AppKit/NSPresenter.h"
#include "Foundation/StandardOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "../../foundation/tests/TemporaryFolder.h"

namespace {

// A console presenter on scripted answers whose output a test can read.
class ScriptedConsole : public ::testing::Test {
protected:
    // Installs a shared console presenter that reads `lines` and appends its output to `shown`;
    // the destructor restores the default so later tests do not see it.
    std::shared_ptr<NSScriptedLines> script(std::vector<std::string> lines) {
        auto input = std::make_shared<NSScriptedLines>(std::move(lines));
        NSPresenter::setShared(std::make_shared<NSConsolePresenter>(input, [this](std::string_view text) { shown += text; }));
        return input;
    }
    ~ScriptedConsole() override { NSPresenter::setShared(nullptr); }

    // Three buttons, so answers map to the first, second and third return codes in the order the
    // buttons are added.
    static NSAlert threeButtons() {
        NSAlert alert;
        alert.setMessageText("检测到新版本");
        alert.setInformativeText("本地版本: 1.0\n最新版本: 1.2\n\n更新内容:\n");
        alert.addButtonWithTitle("去更新");
        alert.addButtonWithTitle("跳过本版本更新");
        alert.addButtonWithTitle("下次再说");
        return alert;
    }

    std::string shown;
};

}  // namespace

TEST_F(ScriptedConsole, EachButtonTitleAnswersItsCode) {
    const std::pair<const char*, NSModalResponse> cases[] = {
        {"去更新", NSAlertFirstButtonReturn}, {"跳过本版本更新", NSAlertSecondButtonReturn}, {"下次再说", NSAlertThirdButtonReturn}};
    for (const auto& [answer, code] : cases) {
        // A fresh script for each case, since each run consumes one line.
        script({answer});
        NSAlert alert = threeButtons();
        EXPECT_EQ(alert.runModal(), code) << answer;
    }
}

TEST_F(ScriptedConsole, ShowsStyleMessageTextAndNumberedButtons) {
    script({"下次再说"});
    NSAlert alert = threeButtons();
    alert.setAlertStyle(NSAlertStyleCritical);
    alert.runModal();
    // The number after "alert" follows the style: critical shows 2 here, while the default warning
    // style shows 0 in the other tests.
    EXPECT_EQ(shown,
              "alert 2: 检测到新版本\n"
              "本地版本: 1.0\n最新版本: 1.2\n\n更新内容:\n\n"
              "  1. 去更新\n  2. 跳过本版本更新\n  3. 下次再说\n");
}

TEST_F(ScriptedConsole, UnknownLinesGetAHintAndTheEndOfInputAnswersTheLastButton) {
    // Neither line matches a title exactly (the second carries leading blanks), so both are used
    // up and the end of input chooses the last button.
    const auto input = script({"是", "  去更新"});
    NSAlert alert = threeButtons();
    EXPECT_EQ(alert.alertStyle(), NSAlertStyleWarning);
    EXPECT_EQ(alert.runModal(), NSAlertThirdButtonReturn);
    EXPECT_EQ(input->remaining(), 0u);
    EXPECT_THAT(shown, ::testing::HasSubstr("\"是\" names nothing here"));
}

TEST_F(ScriptedConsole, AnAlertWithoutButtonsGetsOK) {
    script({});
    NSAlert alert;
    alert.setMessageText("失败");
    // With no buttons added, running adds an OK button, listed as 1.
    EXPECT_EQ(alert.runModal(), NSAlertFirstButtonReturn);
    ASSERT_EQ(alert.buttons().size(), 1u);
    EXPECT_EQ(alert.buttons()[0]->title(), "OK");
    EXPECT_EQ(shown, "alert 0: 失败\n  1. OK\n");
}

TEST_F(ScriptedConsole, TextsFromOutsideAreShownNotObeyed) {
    // The update answer's text reaches the informative text; a message keeps its line breaks and
    // tabs, a button title and an echoed answer stay on their line.
    script({"\x1b[2J", "下次再说"});
    NSAlert alert;
    alert.setMessageText("检测到新版本\x1b]0;title\x07");
    alert.setInformativeText("本地版本: 1.0\n\t更新内容:\n\x1b[2J\xe2\x80\xae" "evil\r\\n\xff");
    alert.addButtonWithTitle("去更新\n\x1b[31m");
    alert.addButtonWithTitle("下次再说");
    EXPECT_EQ(alert.runModal(), NSAlertSecondButtonReturn);
    // Control bytes appear as backslash-x escapes, a line feed inside a title as \x0a and an
    // invalid byte as \xff, while the informative text keeps its line breaks and tab.
    EXPECT_EQ(shown,
              "alert 0: 检测到新版本\\x1b]0;title\\x07\n"
              "本地版本: 1.0\n\t更新内容:\n\\x1b[2J\\u202eevil\\x0d\\n\\xff\n"
              "  1. 去更新\\x0a\\x1b[31m\n  2. 下次再说\n"
              "\"\\x1b[2J\" names nothing here; answer with one of: \"去更新\\x0a\\x1b[31m\" \"下次再说\"\n");
}

TEST(NSConsolePresenterOnStandardError, AStatusLineIsErasedWhileTheAlertAsksAndDrawnAgainAfter) {
    // The first answer names nothing: its hint, too, leaves the last line free for the answer.
    NSConsolePresenter console(std::make_shared<NSScriptedLines>(std::vector<std::string>{"no", "OK"}));
    NSAlert alert;
    alert.setMessageText("完成");
    alert.addButtonWithTitle("OK");
    writeToStandardError("\n");
    ::testing::internal::CaptureStderr();
    setStandardErrorStatusLine("3/9 frames");
    EXPECT_EQ(console.presentAlert(alert), 0u);
    clearStandardErrorStatusLine();
    // Expected: the status line is drawn, erased before the alert text, drawn again after the
    // answer, and erased once more by the clear.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\r3/9 frames\x1b[K"
              "\r\x1b[K"
              "alert 0: 完成\n  1. OK\n"
              "\"no\" names nothing here; answer with one of: \"OK\"\n"
              "\r3/9 frames\x1b[K"
              "\r\x1b[K");
}

TEST(NSPresenter, CustomPresenterAndPastTheEndAnswers) {
    struct Fixed : NSPresenter {
        // Returns an index past the end of two buttons; runModal still answers with the second
        // button's code.
        size_t presentAlert(const NSAlert&) override { return 7; }
    };
    NSPresenter::setShared(std::make_shared<Fixed>());
    NSAlert alert;
    alert.addButtonWithTitle("a");
    alert.addButtonWithTitle("b");
    EXPECT_EQ(alert.runModal(), NSAlertSecondButtonReturn);
    NSPresenter::setShared(nullptr);
    // Setting null makes a console presenter the shared one again.
    EXPECT_TRUE(std::dynamic_pointer_cast<NSConsolePresenter>(NSPresenter::shared()));
}

TEST(NSInputLines, StandardInputLinesSplitAndEnd) {
    TemporaryFolder folder;
    // Ten bytes over the limit: the line comes back cut to kMaxLineLength and the rest is dropped.
    const std::string longLine(NSStandardInputLines::kMaxLineLength + 10, 'x');
    const auto path = folder.write("input", "去更新\r\n\n" + longLine + "\nlast without feed");
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    NSStandardInputLines lines(fd);
    // The carriage return before the line feed is removed.
    EXPECT_EQ(lines.readLine(), "去更新");
    EXPECT_EQ(lines.readLine(), "");
    EXPECT_EQ(lines.readLine(), std::string(NSStandardInputLines::kMaxLineLength, 'x'));
    EXPECT_EQ(lines.readLine(), "last without feed");
    // The end of input gives nullopt, and keeps giving it.
    EXPECT_EQ(lines.readLine(), std::nullopt);
    EXPECT_EQ(lines.readLine(), std::nullopt);
    close(fd);
}

TEST(NSInputLinesConcurrent, EachLineGoesToOneReader) {
    std::vector<std::string> script;
    for (int i = 0; i < 400; ++i) script.push_back(std::to_string(i));
    NSScriptedLines lines(script);
    std::vector<std::vector<std::string>> got(4);
    std::vector<std::thread> readers;
    for (auto& mine : got) {
        readers.emplace_back([&lines, &mine] {
            while (auto line = lines.readLine()) mine.push_back(*line);
        });
    }
    for (auto& reader : readers) reader.join();
    size_t total = 0;
    for (const auto& mine : got) total += mine.size();
    // The counts over all four readers must add up to the 400 scripted lines.
    EXPECT_EQ(total, script.size());
}
