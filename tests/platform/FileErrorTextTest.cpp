// The reasons of file errors as the user reads them: the program's own words for the errno values a
// file operation meets, translated by the catalogues beside the program; the system's words only for
// values the program has none for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Files.h"
#include "platform/Translation.h"

namespace {

class FileErrorReason : public ::testing::Test {
protected:
    void SetUp() override { previous_ = platform::CurrentLanguage(); }
    void TearDown() override { platform::UseLanguage(previous_); }

private:
    std::string previous_;
};

bool HasCyrillic(const std::string& text)
{
    return text.find("\xD0") != std::string::npos || text.find("\xD1") != std::string::npos;
}

TEST_F(FileErrorReason, CommonErrnoValuesHaveTheProgramsOwnRussianWords)
{
    platform::UseLanguage("ru");
    struct Case {
        int error;
        const char* russian;
    } const cases[] = {
        {ENOSPC, "на диске не осталось места"},
        {EROFS, "файловая система доступна только для чтения"},
        {EACCES, "доступ запрещён"},
        {ENOENT, "файл или папка не существует"},
        {EFBIG, "файл больше, чем допускает система"},
        {EEXIST, "файл с таким именем уже есть"},
        {EMFILE, "открыто слишком много файлов"},
        {ENOMEM, "не хватает памяти"},
        {EBUSY, "файл или устройство занято"},
        {ENOTEMPTY, "папка не пуста"},
        {EXDEV, "файл нельзя перенести на другую файловую систему"},
        {EINVAL, "файловая система не принимает такое имя или действие"},
        {ETIMEDOUT, "диск или сеть не ответили вовремя"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        EXPECT_EQ(platform::ErrorReason(c.error), c.russian);
    }
}

// Every reason the program words itself is in both catalogues: none reaches a Russian or German
// user in English.
TEST_F(FileErrorReason, EveryOwnReasonIsTranslated)
{
    int own = 0;
    for (int error = 1; error < 134; ++error) {
        const std::string key = platform::FileErrorText(error);
        if (key == std::strerror(error))
            continue;
        ++own;
        SCOPED_TRACE(key);
        for (const char* language : {"ru", "de"}) {
            platform::UseLanguage(language);
            EXPECT_NE(platform::ErrorReason(error), key) << language;
        }
    }
    EXPECT_GE(own, 30);
}

TEST_F(FileErrorReason, AValueWithoutWordsOfTheProgramKeepsTheSystemsText)
{
    platform::UseLanguage("ru");
    EXPECT_EQ(platform::ErrorReason(EHWPOISON), std::strerror(EHWPOISON));
    EXPECT_FALSE(HasCyrillic(platform::ErrorReason(EHWPOISON)));
}

TEST_F(FileErrorReason, AReadFailureNamesThePathOnceAndReadsRussian)
{
    platform::UseLanguage("ru");
    EXPECT_EQ(platform::ReadFailureText("/books/a.jpg", EIO),
              "Не удалось прочитать файл \"/books/a.jpg\": диск сообщает об ошибке ввода-вывода");
    EXPECT_EQ(platform::ReadFailureText("/books/a.jpg", platform::FileNotRegular),
              "Не удалось прочитать файл \"/books/a.jpg\": это не обычный файл");
}

}  // namespace
