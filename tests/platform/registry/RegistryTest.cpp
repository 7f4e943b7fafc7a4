/*
 * Tests TRegistry, a store of keys and typed values kept as one text file per root, "<root
 * name>.reg", in the folder named by QUILLSTACK_REGISTRY_DIR. The fixture gives each test an empty
 * folder. Each TRegistry holds a root and a current key path, and names match without regard to
 * ASCII case. Writes from one object are visible to any other object or process at once, through a
 * lock file in the folder. A qs::reg::Transaction defers file writes until the outermost Commit
 * and drops them otherwise. Forked children check concurrent writers, and damaged-file cases check
 * that a bad file is reported and left untouched.
 */
#include "platform/base/Error.h"
#include "platform/registry/Registry.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using qs::reg::DataType;
using qs::reg::Root;
using qs::reg::TRegistry;
using Names = std::vector<std::string>;

// Every test gets a fresh registry folder.
class Registry : public ::testing::Test {
protected:
    // Maps a root's file name, such as "HKEY_LOCAL_MACHINE", to its file in the test folder.
    std::string FileOf(const char* rootName) const { return m_dir.Str() + rootName + ".reg"; }

    // Declared before m_env, whose initializer reads m_dir.Str(). Destruction runs in reverse, so
    // the variable is restored before the folder is removed.
    qs::test::TempDir m_dir;
    qs::test::ScopedEnv m_env{"QUILLSTACK_REGISTRY_DIR", m_dir.Str()};
};

TEST_F(Registry, KeysAndValuesMatchWithoutRegardToCaseAndKeepTheirFirstSpelling)
{
    TRegistry writer(Root::LocalMachine);
    ASSERT_TRUE(writer.OpenKey("Software\\Morvane\\Quillstack", true));
    writer.WriteString("ExeName", "/opt/quillstack/quillstack");
    // "EXENAME" matches the existing "ExeName", so the text is replaced but the first spelling
    // stays, as 812 shows.
    writer.WriteString("EXENAME", "/opt/qs/quillstack");

    TRegistry reader(Root::LocalMachine);
    // Leading, trailing and doubled backslashes are ignored, and CurrentPath reports the spelling
    // stored at creation.
    ASSERT_TRUE(reader.OpenKey("\\SOFTWARE\\morvane\\\\QUILLSTACK\\", false));
    EXPECT_EQ(reader.CurrentPath(), "Software\\Morvane\\Quillstack");
    EXPECT_EQ(reader.ReadString("exename"), "/opt/qs/quillstack");
    EXPECT_EQ(reader.GetValueNames(), Names{"ExeName"});
    EXPECT_TRUE(reader.KeyExists("\\software\\MORVANE"));
}

TEST_F(Registry, OpenKeyTakesPathsFromTheCurrentKeyUnlessTheyStartWithABackslash)
{
    // A default-constructed TRegistry works on the CurrentUser root; 1000 shows its file is
    // HKEY_CURRENT_USER.reg.
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\Missing", false));
    EXPECT_FALSE(reg.KeyExists("Software"));  // a failed open creates nothing

    ASSERT_TRUE(reg.OpenKey("Software", true));
    ASSERT_TRUE(reg.OpenKey("TextSearch", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\TextSearch");
    EXPECT_FALSE(reg.OpenKey("Nowhere", false));
    EXPECT_EQ(reg.CurrentPath(), "Software\\TextSearch");  // unchanged by the failed open

    // A leading backslash starts from the root; without it the path is taken below the current
    // key, as in 823 and 831.
    ASSERT_TRUE(reg.OpenKey("\\Other", true));
    EXPECT_EQ(reg.CurrentPath(), "Other");
    EXPECT_TRUE(reg.KeyExists("\\Software\\TextSearch"));
    EXPECT_FALSE(reg.KeyExists("Software\\TextSearch"));  // relative to Other

    // CloseKey returns to the root, where GetKeyNames lists the top-level keys.
    reg.CloseKey();
    EXPECT_EQ(reg.CurrentPath(), "");
    EXPECT_EQ(reg.GetKeyNames(), (Names{"Other", "Software"}));
}

TEST_F(Registry, SubkeysComeInNameOrderIgnoringCaseAndValuesInTheOrderWritten)
{
    TRegistry reg;
    for (const char* name : {"Task2", "task10", "Task1", "_x", "Beta"}) {
        ASSERT_TRUE(reg.OpenKey(std::string("\\Lists\\") + name, true));
    }
    ASSERT_TRUE(reg.OpenKey("\\Lists", false));
    // Names compare after folding to lower case byte by byte: "_x" precedes "beta" because '_'
    // (0x5F) is below 'b' (0x62), and "task10" precedes "task2" because '1' < '2'; the order is
    // not numeric.
    EXPECT_EQ(reg.GetKeyNames(), (Names{"_x", "Beta", "Task1", "task10", "Task2"}));
    EXPECT_TRUE(reg.HasSubKeys());

    for (const char* name : {"b", "A", "c"}) reg.WriteString(name, name);
    // "a" matches the existing "A", so the value keeps both its place and its spelling "A".
    reg.WriteString("a", "again");  // rewriting keeps the place
    EXPECT_EQ(reg.GetValueNames(), (Names{"b", "A", "c"}));

    ASSERT_TRUE(reg.OpenKey("Task1", false));
    EXPECT_FALSE(reg.HasSubKeys());
    EXPECT_TRUE(reg.GetKeyNames().empty());
}

TEST_F(Registry, StringAndIntegerValuesKeepTheirTypes)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Values", true));
    const std::int32_t cases[] = {0, -5, 42, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max()};
    for (std::int32_t v : cases) {
        reg.WriteInteger("n", v);
        // A copy opens the same root and key, and "N" finds "n".
        EXPECT_EQ(TRegistry(reg).ReadInteger("N"), v);
    }
    // The empty name is an ordinary value name; 877 reads it back.
    reg.WriteString("", "default value");
    reg.WriteString("empty", "");

    TRegistry fresh;
    ASSERT_TRUE(fresh.OpenKey("values", false));
    EXPECT_EQ(fresh.GetDataType("n"), DataType::Integer);
    EXPECT_EQ(fresh.GetDataType("empty"), DataType::String);
    EXPECT_EQ(fresh.GetDataType("missing"), DataType::None);
    EXPECT_TRUE(fresh.ValueExists("empty"));
    EXPECT_FALSE(fresh.ValueExists("missing"));
    EXPECT_EQ(fresh.ReadString(""), "default value");
    EXPECT_EQ(fresh.ReadString("missing"), "");
    // Reading a value as the wrong type throws. A missing value reads as "" for a string but
    // throws for an integer.
    EXPECT_THROW(fresh.ReadString("n"), qs::Exception);
    EXPECT_THROW(fresh.ReadInteger("empty"), qs::Exception);
    EXPECT_THROW(fresh.ReadInteger("missing"), qs::Exception);

    // Writing a string over an integer value changes its type, and the other object sees this at
    // once.
    fresh.WriteString("n", "now a text");
    EXPECT_EQ(reg.ReadString("n"), "now a text");
}

TEST_F(Registry, DeletingValuesAndKeys)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
    reg.WriteString("v", "1");
    ASSERT_TRUE(reg.OpenKey("\\A\\Leaf", true));
    reg.WriteString("v", "2");

    EXPECT_TRUE(reg.DeleteValue("V"));
    // Deletion matches without regard to case, so after "V" goes, a second delete of "v" finds
    // nothing.
    EXPECT_FALSE(reg.DeleteValue("v"));
    EXPECT_FALSE(reg.ValueExists("v"));

    reg.CloseKey();
    // With false, DeleteKey refuses a key that has subkeys. The one-argument call at 904 removes
    // the whole subtree. The root itself ("\\") can never be deleted.
    EXPECT_FALSE(reg.DeleteKey("A", false));  // has subkeys: kept
    EXPECT_TRUE(reg.KeyExists("A\\B\\C"));
    EXPECT_TRUE(reg.DeleteKey("a\\leaf", false));
    EXPECT_FALSE(reg.KeyExists("A\\Leaf"));
    EXPECT_TRUE(reg.DeleteKey("A"));  // with everything below
    EXPECT_FALSE(reg.KeyExists("A"));
    EXPECT_FALSE(reg.DeleteKey("A"));
    EXPECT_FALSE(reg.DeleteKey("\\"));
}

TEST_F(Registry, WritingToAKeyThatAnotherProgramDeletedFails)
{
    TRegistry first;
    TRegistry second;
    ASSERT_TRUE(first.OpenKey("Gone", true));
    ASSERT_TRUE(second.DeleteKey("Gone"));
    // first's current key no longer exists, and the write throws rather than recreating it.
    EXPECT_THROW(first.WriteString("v", "x"), qs::Exception);
    EXPECT_FALSE(second.KeyExists("Gone"));
}

TEST_F(Registry, TheTwoRootsAreSeparateTrees)
{
    TRegistry machine(Root::LocalMachine);
    ASSERT_TRUE(machine.OpenKey("Software\\Morvane", true));
    machine.WriteString("installpath", "/opt/qs");

    TRegistry user(Root::CurrentUser);
    EXPECT_FALSE(user.KeyExists("Software\\Morvane"));
    user.SetRootKey(Root::LocalMachine);
    EXPECT_TRUE(user.KeyExists("Software\\Morvane"));
    EXPECT_TRUE(std::filesystem::exists(FileOf("HKEY_LOCAL_MACHINE")));
    // Reading CurrentUser created no file; files appear only when something is written.
    EXPECT_FALSE(std::filesystem::exists(FileOf("HKEY_CURRENT_USER")));
}

TEST_F(Registry, EveryByteOfNamesAndTextsSurvivesAndTheFileStaysReadable)
{
    std::string allBytes;
    for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
    std::string keyName = allBytes;
    // keyName removes the separator and then byte 0, which is NUL: after the backslash is erased,
    // index 0 still holds the NUL.
    std::erase(keyName, '\\');
    keyName.erase(0, 1);  // a key name of every byte but NUL and the separator

    {
        TRegistry reg(Root::LocalMachine);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Morvane\\Quillstack\\TaskLists\\Task1", true));
        reg.WriteString("Caption", "增值税申报 \"2024\" 100% \\ok");
        reg.WriteString(allBytes, allBytes);
        ASSERT_TRUE(reg.OpenKey(keyName, true));
        reg.WriteInteger(keyName, 7);
    }
    TRegistry reg(Root::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Morvane\\Quillstack\\TaskLists\\Task1", false));
    EXPECT_EQ(reg.ReadString("caption"), "增值税申报 \"2024\" 100% \\ok");
    EXPECT_EQ(reg.ReadString(allBytes), allBytes);
    EXPECT_EQ(reg.GetKeyNames(), Names{keyName});
    ASSERT_TRUE(reg.OpenKey(keyName, false));
    EXPECT_EQ(reg.ReadInteger(keyName), 7);

    const std::string text = qs::test::ReadFileBytes(FileOf("HKEY_LOCAL_MACHINE"));
    EXPECT_NE(text.find("[SOFTWARE\\Morvane\\Quillstack\\TaskLists\\Task1]\n"), std::string::npos) << text;
    // In the file, '"' becomes %22, '%' becomes %25 and '\\' becomes %5C, while the UTF-8 bytes of
    // the Chinese text stay as they are.
    EXPECT_NE(text.find("\"Caption\"=\"增值税申报 %222024%22 100%25 %5Cok\"\n"), std::string::npos) << text;
    // Integers are written as eight hex digits; 7 becomes 00000007.
    EXPECT_NE(text.find("=dword:00000007\n"), std::string::npos) << text;
    // After escaping, newline is the only byte below 0x20 left in the file.
    for (char c : text)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "control byte " << int(c);
}

TEST_F(Registry, ADamagedFileIsReportedAndNeverOverwritten)
{
    const std::vector<std::string> damaged = {
        "[Software\n",                 // unterminated key line
        "[Software\\\\Empty]\n",       // empty key name
        "\"v\"=\"%G1\"\n",             // bad escape
        "\"v\"=\"a\"b\"\n",            // raw quote
        "\"v\"=dword:0000001\n",       // seven digits
        "\"v\"\n",                     // no value
        "\"v\"=\"1\"\n\"V\"=\"2\"\n",  // the same value twice
        "garbage\n",
    };
    // For each damaged text, a read throws an error naming the file, a write also throws, and the
    // file keeps exactly the damaged bytes.
    for (const std::string& text : damaged) {
        m_dir.WriteFile("HKEY_CURRENT_USER.reg", text);
        TRegistry reg;
        try {
            reg.ReadString("v");
            ADD_FAILURE() << "no error for " << text;
        } catch (const qs::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("HKEY_CURRENT_USER.reg"), std::string::npos) << e.what();
        }
        EXPECT_THROW(reg.WriteString("w", "x"), qs::Exception) << text;
        EXPECT_EQ(qs::test::ReadFileBytes(FileOf("HKEY_CURRENT_USER")), text);
    }
}

TEST_F(Registry, WritesLeaveNoTemporaryFilesBehind)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
    for (int i = 0; i < 5; ++i) reg.WriteInteger("v" + std::to_string(i), i);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        names.insert(entry.path().filename().string());
    // Only the lock file and the root's file remain after five writes; any temporary files used
    // while writing are gone.
    EXPECT_EQ(names, (std::set<std::string>{".lock", "HKEY_CURRENT_USER.reg"}));
}

// Two forked children each write 60 distinct values to one key at the same time. Exit code 2 means
// the key could not be opened, 3 means a write threw, and all 120 values must be present
// afterwards.
TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kWrites = 60;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                TRegistry reg;
                if (!reg.OpenKey("Shared\\Key", true)) status = 2;
                for (int i = 0; i < kWrites; ++i)
                    reg.WriteInteger("p" + std::to_string(p) + "_" + std::to_string(i), i);
            } catch (...) {
                status = 3;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Shared\\Key", false));
    EXPECT_EQ(reg.GetValueNames().size(), 2u * kWrites);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(reg.ReadInteger("p" + std::to_string(p) + "_" + std::to_string(i)), i);
}

TEST_F(Registry, ReadsSeeWhatOthersWroteMeanwhile)
{
    TRegistry reader;
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey("K", true));
    ASSERT_TRUE(reader.OpenKey("K", false));
    // reader reopens nothing, yet sees each new value as soon as writer has written it.
    for (const char* v : {"1", "2", "3"}) {
        writer.WriteString("v", v);
        EXPECT_EQ(reader.ReadString("v"), v);
    }
}

// While a Transaction lives, changes are visible to every TRegistry in the process. If it ends
// without Commit they are dropped, and the file is never created.
TEST_F(Registry, ATransactionWritesItsChangesOnceOnCommitAndDropsThemOtherwise)
{
    const std::string file = FileOf("HKEY_CURRENT_USER");
    {
        qs::reg::Transaction tx;
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Dropped", true));
        reg.WriteString("v", "1");
        EXPECT_TRUE(TRegistry().KeyExists("Dropped"));  // seen inside the transaction
    }
    EXPECT_FALSE(TRegistry().KeyExists("Dropped"));
    EXPECT_FALSE(std::filesystem::exists(file));

    qs::reg::Transaction tx;
    for (int i = 1; i <= 3; ++i) {
        TRegistry reg(Root::LocalMachine);
        ASSERT_TRUE(reg.OpenKey("TaskLists\\Task" + std::to_string(i), true));
        reg.WriteInteger("n", i);
        TRegistry user;
        user.WriteString("last", std::to_string(i));
    }
    {
        // A Transaction created inside another joins it: its Commit writes nothing, as 1075 shows,
        // and its changes reach the files only with the outer Commit, together with those to both
        // roots.
        qs::reg::Transaction inner;  // joins
        TRegistry().WriteString("inner", "x");
        inner.Commit();
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    tx.Commit();

    TRegistry machine(Root::LocalMachine);
    ASSERT_TRUE(machine.OpenKey("TaskLists", false));
    EXPECT_EQ(machine.GetKeyNames(), (Names{"Task1", "Task2", "Task3"}));
    TRegistry user;
    EXPECT_EQ(user.ReadString("last"), "3");
    EXPECT_EQ(user.ReadString("inner"), "x");
}

TEST_F(Registry, AnotherProgramWaitsForTheTransactionAndLosesNothing)
{
    // The pipe releases the child only after the parent's transaction has begun, so the child's
    // write has to wait for it.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char c = 0;
        // Exit status 2 means the pipe read failed and 3 means the write threw. The parent expects
        // 0 and both values present, so the child's write comes after the committed one and does
        // not overwrite it.
        int status = ::read(go[0], &c, 1) == 1 ? 0 : 2;
        try {
            TRegistry().WriteString("child", "written");
        } catch (...) {
            status = 3;
        }
        ::_exit(status);
    }
    {
        qs::reg::Transaction tx;
        TRegistry().WriteString("parent", "written");
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        ::usleep(100 * 1000);  // time enough for the child to try
        EXPECT_FALSE(std::filesystem::exists(FileOf("HKEY_CURRENT_USER")));
        tx.Commit();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    TRegistry reg;
    EXPECT_EQ(reg.ReadString("parent"), "written");
    EXPECT_EQ(reg.ReadString("child"), "written");
}

TEST(RegistryFolder, IsTheVariableElseUnderTheConfigurationFolder)
{
    {
        qs::test::ScopedEnv dir("QUILLSTACK_REGISTRY_DIR", "/srv/reg");
        // The variable's folder gets a trailing slash. Without the variable, the folder is
        // "quillstack/registry/" under XDG_CONFIG_HOME.
        EXPECT_EQ(qs::reg::Folder(), "/srv/reg/");
    }
    qs::test::ScopedEnv dir("QUILLSTACK_REGISTRY_DIR", std::nullopt);
    qs::test::ScopedEnv config("XDG_CONFIG_HOME", "/srv/conf");
    EXPECT_EQ(qs::reg::Folder(), "/srv/conf/quillstack/registry/");
}

}  // namespace
