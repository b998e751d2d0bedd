#include "AppKit/NSAlert.h"
#include "AppKit/NSPresenter.h"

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
    std::shared_ptr<NSScriptedLines> script(std::vector<std::string> lines) {
        auto input = std::make_shared<NSScriptedLines>(std::move(lines));
        NSPresenter::setShared(std::make_shared<NSConsolePresenter>(input, [this](std::string_view text) { shown += text; }));
        return input;
    }
    ~ScriptedConsole() override { NSPresenter::setShared(nullptr); }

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
    EXPECT_EQ(shown,
              "alert 2: 检测到新版本\n"
              "本地版本: 1.0\n最新版本: 1.2\n\n更新内容:\n\n"
              "  1. 去更新\n  2. 跳过本版本更新\n  3. 下次再说\n");
}

TEST_F(ScriptedConsole, UnknownLinesGetAHintAndTheEndOfInputAnswersTheLastButton) {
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
    EXPECT_EQ(alert.runModal(), NSAlertFirstButtonReturn);
    ASSERT_EQ(alert.buttons().size(), 1u);
    EXPECT_EQ(alert.buttons()[0]->title(), "OK");
    EXPECT_EQ(shown, "alert 0: 失败\n  1. OK\n");
}

TEST(NSPresenter, CustomPresenterAndPastTheEndAnswers) {
    struct Fixed : NSPresenter {
        size_t presentAlert(const NSAlert&) override { return 7; }
    };
    NSPresenter::setShared(std::make_shared<Fixed>());
    NSAlert alert;
    alert.addButtonWithTitle("a");
    alert.addButtonWithTitle("b");
    EXPECT_EQ(alert.runModal(), NSAlertSecondButtonReturn);
    NSPresenter::setShared(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<NSConsolePresenter>(NSPresenter::shared()));
}

TEST(NSInputLines, StandardInputLinesSplitAndEnd) {
    TemporaryFolder folder;
    const std::string longLine(NSStandardInputLines::kMaxLineLength + 10, 'x');
    const auto path = folder.write("input", "去更新\r\n\n" + longLine + "\nlast without feed");
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    NSStandardInputLines lines(fd);
    EXPECT_EQ(lines.readLine(), "去更新");
    EXPECT_EQ(lines.readLine(), "");
    EXPECT_EQ(lines.readLine(), std::string(NSStandardInputLines::kMaxLineLength, 'x'));
    EXPECT_EQ(lines.readLine(), "last without feed");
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
    EXPECT_EQ(total, script.size());
}
