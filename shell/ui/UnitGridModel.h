// The unit grid's model: the units of the current period (shell/UnitList.h) as two columns, the code
// ("*" before a summary unit) and the name, under the task's column titles. The list grows as the view
// scrolls (fetchMore) or as a lookup needs rows further down; rows are read from the information table
// only when the view asks for them.
#pragma once

#include "shell/UnitList.h"

#include <QAbstractTableModel>

namespace qs::shell::ui {

class TUnitGridModel : public QAbstractTableModel {
public:
    explicit TUnitGridModel(QObject* parent = nullptr);

    // Reads the task's current period again (nullptr: no rows).
    void Reload(api::TTask* task);
    const TUnitList& Units() const { return m_units; }
    // Grey text while a filter caption is set.
    void SetGrey(bool grey);
    // The suspect and returned marks changed: the rows are drawn again.
    void RefreshMarks();

    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TUnitList m_units;
    QString m_titles[2];
    bool m_grey = false;
};

}  // namespace qs::shell::ui
