/*
 * Exercises the task registry manager with the registry folder variable pointed into a temporary
 * folder, and the related-task list's stream form and lookups. The fixture writes Task<n> subkeys
 * under one key directly. GetRpTaskRegMgr returns the same manager on repeated calls and loads
 * those subkeys. RegisterTask, DeleteEntry and UnregisterTask change its entry list, while
 * SaveToRegistry and Reload move the list to or from the key. The TRelTaskList tests cover the
 * bytes SaveToStream writes, appending on load, refusal of counts the stream cannot hold, and
 * alias and entry checks.
 */
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RelTaskList.h"

#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/registry/Registry.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace qs::api;
using qs::reg::Root;
using qs::reg::TRegistry;
using qs::test::ScopedEnv;
using qs::test::TempDir;

// Holds one subkey per registered task, named Task followed by a number.
constexpr const char* kKey = "\\SOFTWARE\\Morvane\\Quillstack\\TaskLists";

class TaskRegistryTest : public ::testing::Test {
protected:
    // Writes a subkey directly, with a caption derived from the name, such as "caption of Task1".
    // SecondVersion is never written, so loading must read it as empty.
    void PutSubkey(const std::string& name, const std::string& fileName, const std::string& guid,
                   const std::string& version, const std::string& group = "")
    {
        TRegistry r(Root::LocalMachine);
        ASSERT_TRUE(r.OpenKey(std::string(kKey) + "\\" + name, true));
        r.WriteString("Caption", "caption of " + name);
        r.WriteString("FileName", fileName);
        r.WriteString("Guid", guid);
        r.WriteString("MainVersion", version);
        r.WriteString("Group", group);
    }
    // Empty when the key does not exist at all.
    std::vector<std::string> Subkeys() const
    {
        TRegistry r(Root::LocalMachine);
        if (!r.OpenKey(kKey, false)) return {};
        return r.GetKeyNames();
    }
    std::string Value(const std::string& subkey, const std::string& name) const
    {
        TRegistry r(Root::LocalMachine);
        if (!r.OpenKey(std::string(kKey) + "\\" + subkey, false)) return "<none>";
        return r.ReadString(name);
    }
    std::vector<std::string> Captions(const TRpTaskRegMgr& mgr) const
    {
        std::vector<std::string> captions;
        mgr.GetCaptions(captions);
        return captions;
    }
    // A task folder with its task file.
    std::string TaskFile(const std::string& folder, const std::string& name = "TASK.PRJ")
    {
        // Real files are needed where registration checks that an earlier entry's task file still
        // exists.
        return m_dir.WriteFile(folder + "/" + name, "task").string();
    }

    TempDir m_dir;
    // Member order counts here: this reads m_dir's path when it is built, and m_app is built only
    // after the variable is set.
    ScopedEnv m_registry{"QUILLSTACK_REGISTRY_DIR", m_dir.Str() + "registry"};
    qs::App m_app;
};

// Subkeys sort by number, so the order is Task1, Task2, Task3, Task10 rather than text order.
// Task3 names Task1's file in other letters and is dropped, which leaves Task10 at index 2 out of
// three.
TEST_F(TaskRegistryTest, SubkeysLoadInNumberOrderAndDuplicateFilesOnce)
{
    PutSubkey("Task10", "/t/c/TASK.PRJ", "{C}", "1");
    PutSubkey("Task2", "/t/b/TASK.PRJ", "{B}", "1");
    PutSubkey("Task1", "/t/a/TASK.PRJ", "{A}", "1");
    PutSubkey("Task3", "/T/A/task.prj", "{A2}", "1");  // the same file in other letters: the lower number wins
    TRpTaskRegMgr& mgr = GetRpTaskRegMgr();
    EXPECT_EQ(&mgr, &GetRpTaskRegMgr());
    EXPECT_EQ(Captions(mgr),
              (std::vector<std::string>{"caption of Task1", "caption of Task2", "caption of Task10"}));
    TTaskEntry e;
    ASSERT_TRUE(mgr.GetEntry(2, e));
    EXPECT_EQ(e.Guid, "{C}");
    EXPECT_EQ(e.SecondVersion, "");  // a missing value reads as empty
    // A failed GetEntry must leave its output untouched, which the marker value shows.
    e.Guid = "untouched";
    EXPECT_FALSE(mgr.GetEntry(3, e));
    EXPECT_EQ(e.Guid, "untouched");
    EXPECT_EQ(mgr.GetEntryPtr(-1), nullptr);
}

// New registrations go to the front, so A then B gives B, A. Registering A again replaces its
// caption and second version, keeps the group set by hand and moves A to the front. Saving numbers
// the subkeys from 1 in list order, so Task1 holds "A again".
TEST_F(TaskRegistryTest, RegisteringAKnownFileKeepsItsGroupAndMovesItFirst)
{
    std::string a = TaskFile("a"), b = TaskFile("b");
    TRpTaskRegMgr& mgr = GetRpTaskRegMgr();
    mgr.RegisterTask("{A}", "1", "s", "A", a);
    mgr.RegisterTask("{B}", "1", "s", "B", b);
    // The group is changed through the pointer, directly in the manager's entry.
    mgr.GetEntryPtr(mgr.IndexOfFileName(a))->Group = "Group 1";
    mgr.SaveToRegistry();
    mgr.RegisterTask("{A}", "1", "s2", "A again", a);
    mgr.SaveToRegistry();
    EXPECT_EQ(Captions(mgr), (std::vector<std::string>{"A again", "B"}));
    EXPECT_EQ(Value("Task1", "Caption"), "A again");
    EXPECT_EQ(Value("Task1", "Group"), "Group 1");
    EXPECT_EQ(Value("Task1", "SecondVersion"), "s2");
    EXPECT_EQ(Value("Task2", "FileName"), b);
    // Reloading from the registry gives the same list.
    mgr.Reload();
    EXPECT_EQ(Captions(mgr), (std::vector<std::string>{"A again", "B"}));
}

// Registering the same Guid and version from another folder throws. The message names the earlier
// folder with a trailing slash, and the list keeps only A.
TEST_F(TaskRegistryTest, SameVersionInAnotherFolder)
{
    std::string a = TaskFile("a"), b = TaskFile("b");
    TRpTaskRegMgr& mgr = GetRpTaskRegMgr();
    mgr.RegisterTask("{G}", "V", "", "A", a);
    try {
        mgr.RegisterTask("{G}", "V", "", "B", b);
        FAIL() << "no exception";
    } catch (const qs::Exception& e) {
        EXPECT_EQ(e.Message(), "已经存在该版本任务:" + m_dir.Str() + "a/");
    }
    EXPECT_EQ(Captions(mgr), (std::vector<std::string>{"A"}));
    // Once A's task file is gone, its entry is dropped silently.
    std::filesystem::remove(a);
    mgr.RegisterTask("{G}", "V", "", "B", b);
    EXPECT_EQ(Captions(mgr), (std::vector<std::string>{"B"}));
}

TEST_F(TaskRegistryTest, Lookups)
{
    TRpTaskRegMgr& mgr = GetRpTaskRegMgr();
    mgr.RegisterTask("{G}", "V1", "", "tsk", "/t/x/TASK.TSK");
    mgr.RegisterTask("{G}", "V2", "", "prj", "/t/y/task.prj");
    EXPECT_EQ(mgr.IndexOfTask("{G}", ""), 0);  // only a TASK.PRJ counts without a version
    // The prj was registered last and sits at 0, so the tsk with version V1 is at 1.
    EXPECT_EQ(mgr.IndexOfTask("{G}", "V1"), 1);
    EXPECT_EQ(mgr.IndexOfTask("{g}", "V1"), -1);  // exact case
    // File names match without regard to letter case.
    EXPECT_EQ(mgr.IndexOfFileName("/T/X/task.tsk"), 1);
    TTaskEntry found;
    EXPECT_TRUE(mgr.FindTask("{G}", "V2", &found));
    EXPECT_EQ(found.Caption, "prj");
    EXPECT_FALSE(mgr.FindTask("{G}", "V3"));
    // IndexOfEntry finds the copy FindTask returned at the prj's index 0.
    EXPECT_EQ(mgr.IndexOfEntry(found), 0);
    mgr.DeleteEntry(0);
    EXPECT_EQ(mgr.GetCount(), 1);
}

// After Task1's entry is deleted, saving renumbers the two left from 1 and removes the unused
// Task3 subkey. Task1 then holds B.
TEST_F(TaskRegistryTest, SavingLeavesNoStaleSubkeys)
{
    PutSubkey("Task1", "/t/a/TASK.PRJ", "{A}", "1");
    PutSubkey("Task2", "/t/b/TASK.PRJ", "{B}", "1");
    PutSubkey("Task3", "/t/c/TASK.PRJ", "{C}", "1");
    TRpTaskRegMgr& mgr = GetRpTaskRegMgr();
    mgr.DeleteEntry(0);
    mgr.SaveToRegistry();
    EXPECT_EQ(Subkeys(), (std::vector<std::string>{"Task1", "Task2"}));
    EXPECT_EQ(Value("Task1", "Guid"), "{B}");
    mgr.Reload();
    EXPECT_EQ(mgr.GetCount(), 2);
}

// UnregisterTask removes both the subkey and the entry. An entry that matches nothing leaves the
// count at 1 and does not throw.
TEST_F(TaskRegistryTest, UnregisterDeletesTheSubkeyAndTheEntry)
{
    PutSubkey("Task1", "/t/a/TASK.PRJ", "{A}", "1");
    PutSubkey("Task2", "/t/b/TASK.PRJ", "{B}", "1");
    TRpTaskRegMgr& mgr = GetRpTaskRegMgr();
    TTaskEntry b;
    ASSERT_TRUE(mgr.GetEntry(1, b));
    mgr.UnregisterTask(b);
    EXPECT_EQ(Subkeys(), (std::vector<std::string>{"Task1"}));
    EXPECT_EQ(mgr.GetCount(), 1);
    TTaskEntry unknown{"", "", "{X}", "9", "", ""};
    mgr.UnregisterTask(unknown);
    EXPECT_EQ(mgr.GetCount(), 1);
}

// The alias matches without regard to case, so "rel" finds "Rel"; the result is the file
// registered for that Guid and version. An alias whose task is not registered, or that is not in
// the list, gives an empty string.
TEST_F(TaskRegistryTest, RelatedTaskFileThroughTheRegistry)
{
    TRpTaskRegMgr& mgr = GetRpTaskRegMgr();
    mgr.RegisterTask("{R}", "V", "", "related", "/t/r/TASK.PRJ");
    TRelTaskList list;
    list.Add("{R}", "Rel", "related", "V");
    list.Add("{N}", "NotRegistered", "n", "V");
    EXPECT_EQ(FindRelatedTaskFile(list, "rel"), "/t/r/TASK.PRJ");
    EXPECT_EQ(FindRelatedTaskFile(list, "NotRegistered"), "");
    EXPECT_EQ(FindRelatedTaskFile(list, "Unknown"), "");
}

TEST(RelTaskList, StreamForm)
{
    TRelTaskList list;
    qs::lib::TMemoryStream empty;
    list.SaveToStream(empty);
    // An empty list writes only the count 0, as four bytes.
    EXPECT_EQ(empty.Bytes(), std::string("\0\0\0\0", 4));

    list.Add("{G}", "别名", "Cap", "{V}");
    qs::lib::TMemoryStream stream;
    list.SaveToStream(stream);
    // Count 1, then "{G}\0", 别名 in GBK (B1 F0 C3 FB) "\0", "Cap\t{V}\0".
    EXPECT_EQ(stream.Bytes(), std::string("\1\0\0\0{G}\0\xB1\xF0\xC3\xFB\0Cap\t{V}\0", 21));

    TRelTaskList loaded;
    loaded.Add("{old}", "old", "old", "old");
    stream.SetPosition(0);
    loaded.LoadFromStream(stream);  // appended after what is there
    // The old entry stays at 0 and the loaded one follows at 1.
    ASSERT_EQ(loaded.Count(), 2);
    TRelTaskinfo e = loaded.GetEntry(1);
    EXPECT_EQ(e.Guid, "{G}");
    EXPECT_EQ(e.Alias, "别名");
    EXPECT_EQ(e.Caption, "Cap");
    EXPECT_EQ(e.MajorVersion, "{V}");
}

// Loading splits the third string at its first tab. "Cap\tPart" saved as "Cap\tPart\t{V}"
// therefore reads back as caption "Cap" and version "Part\t{V}".
TEST(RelTaskList, TabInCaptionMovesIntoTheVersion)
{
    TRelTaskList list;
    list.Add("{G}", "a", "Cap\tPart", "{V}");
    qs::lib::TMemoryStream stream;
    list.SaveToStream(stream);
    stream.SetPosition(0);
    TRelTaskList back;
    back.LoadFromStream(stream);
    EXPECT_EQ(back.GetEntry(0).Caption, "Cap");
    EXPECT_EQ(back.GetEntry(0).MajorVersion, "Part\t{V}");

    // Count 1 and the three strings "g", "a" and "c", each ending in a zero byte. With no tab, the
    // whole third string becomes the caption.
    qs::lib::TMemoryStream noTab(std::string("\1\0\0\0g\0a\0c\0", 10));
    TRelTaskList plain;
    plain.LoadFromStream(noTab);
    EXPECT_EQ(plain.GetEntry(0).Caption, "c");
    EXPECT_EQ(plain.GetEntry(0).MajorVersion, "");
}

TEST(RelTaskList, CountsTheStreamCannotHoldAreRefused)
{
    for (std::string bytes : {std::string("\xFF\xFF\xFF\x7F", 4),    // 2^31-1 entries in no bytes
                              std::string("\xFF\xFF\xFF\xFF", 4),    // -1
                              std::string("\2\0\0\0g\0a\0c\0", 10),  // two announced, one there
                              std::string("\1\0", 2)}) {             // the count itself cut off
        qs::lib::TMemoryStream stream(bytes);
        TRelTaskList list;
        EXPECT_THROW(list.LoadFromStream(stream), qs::Exception);
        // Every case throws and leaves the list empty, so nothing read before the failure is kept;
        // in the two-announced case the one entry that is there is dropped too.
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(RelTaskList, LookupsAndEditing)
{
    TRelTaskList list;
    list.Add("{A}", "ALIAS", "a", "1");
    list.Add("{B}", "Other", "b", "2");
    // Alias lookups ignore case, while Guid and version lookups do not.
    EXPECT_EQ(list.IndexOfAlias("alias"), 0);
    EXPECT_EQ(list.FindAlias("OTHER")->Guid, "{B}");
    EXPECT_EQ(list.FindAlias("none"), nullptr);
    EXPECT_EQ(list.IndexOfTask("{B}", "2"), 1);
    EXPECT_EQ(list.IndexOfTask("{b}", "2"), -1);

    // An empty string means the entry may go at the index given, with -1 meaning a new entry.
    // Otherwise the result names the first problem: an empty field, an alias already present in
    // any case, or a Guid and version already listed.
    EXPECT_EQ(RelTaskEntryError(list, {"{C}", "", "c", "3"}, -1), "任何项目不能为空！");
    EXPECT_EQ(RelTaskEntryError(list, {"{C}", "alias", "c", "3"}, -1), "该任务别名已存在！");
    EXPECT_EQ(RelTaskEntryError(list, {"{B}", "New", "c", "2"}, -1),
              "该任务或该任务的派生任务已在关联任务列表中！");
    // Index 1 is the entry being edited, so matching its own alias and Guid is not a conflict.
    EXPECT_EQ(RelTaskEntryError(list, {"{B}", "Other", "b2", "2"}, 1), "");  // editing itself

    TRelTaskList copy;
    copy.Add("{Z}", "z", "z", "z");
    // Assign replaces the {Z} entry rather than appending after it.
    copy.Assign(list);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetEntry(1).Alias, "Other");
    copy.Delete(0);
    EXPECT_EQ(copy.GetEntry(0).Alias, "Other");
    EXPECT_THROW(copy.Delete(5), std::out_of_range);
}

}  // namespace
