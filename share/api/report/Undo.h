// Undo of cell changes and property changes. Editing code opens an operation under a description, hands
// it the cells, reports or the task it is about to change (each is copied at once) and closes it by
// committing it onto the undo stack or by discarding it. Undo writes the copies of the newest committed
// operation back into the live objects. One factory per program, owned by the App.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qs::api {

class TMainCell;
class TReport;
class TTask;
class TundoFactory;

// What an operation can be handed: a main cell (grid or header cell), a report or the task.
using TUndoObject = std::variant<TMainCell*, TReport*, TTask*>;

// The class name of the object ("TMainCell", "THeadMainCell", "TReport", "TTask"), for messages.
std::string UndoObjectClassName(const TUndoObject& object);

// One operation: the copies taken while it was open.
class TUndoItem {
public:
    TUndoItem(TundoFactory& factory, std::string description);
    virtual ~TUndoItem();
    TUndoItem(const TUndoItem&) = delete;
    TUndoItem& operator=(const TUndoItem&) = delete;

    virtual const char* ClassName() const = 0;
    // Copies the object; raises for an object the item cannot take.
    virtual void AddObject(const TUndoObject& object) = 0;
    // Clears, then takes fresh copies of what source refers to (cell items; property items take nothing).
    virtual void Assign(const TUndoItem& source);
    virtual void Clear() = 0;
    // An item of the same class and description holding fresh copies of the live objects this one
    // refers to (what undoing this item would overwrite).
    std::unique_ptr<TUndoItem> CreateRedoItem() const;
    // The live objects the copies belong to (those that can still be found).
    virtual void GetObjects(std::vector<TUndoObject>& list) const = 0;
    // Writes the copies back into the live objects.
    virtual void Restore() = 0;
    virtual bool CanAccept(const TUndoObject& object) const = 0;
    // Whether a copy belongs to the object (a report or the task), without touching the object.
    virtual bool RefersTo(const void* object) const = 0;

    TundoFactory& Factory() const { return m_factory; }
    const std::string& Description() const { return m_description; }

protected:
    // An empty item of this class.
    virtual std::unique_ptr<TUndoItem> MakeEmpty(const std::string& description) const = 0;

private:
    TundoFactory& m_factory;
    std::string m_description;
};

// A registered item class: its name, the descriptions it takes and how an item is made.
struct TUndoItemClass {
    std::string Name;
    std::function<bool(const std::string& description)> Accepts;
    std::function<std::unique_ptr<TUndoItem>(TundoFactory& factory, const std::string& description)> Create;
};

// The property operation (reports and the task), which the factory registers after the cell operation.
TUndoItemClass UndoPropertysClass();

// A description matches a name list when a name occurs in it or it occurs in a name.
bool DescriptionMatches(const std::string& description, const std::vector<const char*>& names);

class TundoFactory {
public:
    static constexpr int kMaxItems = 20;

    // Registers the cell item class, then the property item class.
    TundoFactory();
    ~TundoFactory();
    TundoFactory(const TundoFactory&) = delete;
    TundoFactory& operator=(const TundoFactory&) = delete;

    // Opens an operation with an item of the first registered class that takes the description; raises
    // "Discript not fill!" for an empty one and "Can not recognise Operation:" + description when no
    // class takes it. An operation still open is dropped.
    void BeginUndo(const std::string& description);
    // Hands an object to the open operation; nothing while none is open.
    void UndoAddObject(const TUndoObject& object);
    // Commits the open operation onto the undo stack (dropping the oldest beyond 20, and making the redo
    // stack empty), or discards it; then the main window updates its undo actions.
    void EndUndo(bool commit);
    // Restores the newest committed operation; what it overwrote becomes the newest redo operation.
    void Undo();
    // Restores the newest redo operation; what it overwrote becomes the newest undo operation.
    void Redo();
    int UndoCount() const { return static_cast<int>(m_undoStack.size()); }
    int RedoCount() const { return static_cast<int>(m_redoStack.size()); }
    // Frees both stacks and the open operation.
    void Clear();
    // Called while a report or a task goes: a history holding copies of it is cleared, so that undo
    // never writes into a freed object.
    void Forget(const void* object);
    // The task the history belongs to; the history is cleared.
    void SetTask(TTask* task);
    TTask* Task() const { return m_task; }
    void RegisterItemClass(TUndoItemClass itemClass);
    const std::string& Description() const { return m_description; }
    bool IsOpen() const { return m_current != nullptr; }

private:
    static void Push(std::vector<std::unique_ptr<TUndoItem>>& stack, std::unique_ptr<TUndoItem> item);
    // Restores the newest item of from; copies of what it overwrites go onto to.
    void Step(std::vector<std::unique_ptr<TUndoItem>>& from, std::vector<std::unique_ptr<TUndoItem>>& to);
    void ActionsChanged() const;

    std::vector<std::unique_ptr<TUndoItem>> m_undoStack;  // the newest last
    std::vector<std::unique_ptr<TUndoItem>> m_redoStack;
    std::vector<TUndoItemClass> m_itemClasses;
    std::string m_description;
    TTask* m_task = nullptr;
    std::unique_ptr<TUndoItem> m_current;
};

// The App's undo factory, made on first use.
TundoFactory& GetUndoFactory();
void BeginUndo(const std::string& description);
// Nothing when no App or no operation is open (work outside the editing windows needs no undo).
void UndoAddObject(const TUndoObject& object);
void EndUndo(bool commit);
// Forget on the App's factory when there is one (nothing is made for it).
void ForgetUndoObject(const void* object) noexcept;

// Opens an operation for its lifetime: committed by Commit, discarded when left otherwise (also when the
// change raises).
class TUndoGroup {
public:
    explicit TUndoGroup(const std::string& description) { BeginUndo(description); }
    ~TUndoGroup();
    TUndoGroup(const TUndoGroup&) = delete;
    TUndoGroup& operator=(const TUndoGroup&) = delete;
    void Commit();

private:
    bool m_done = false;
};

}  // namespace qs::api
