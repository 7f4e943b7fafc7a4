// "排序关键字": the direction of a sort area and its main and secondary keys.
#pragma once

#include <QDialog>

#include <functional>

#include "analysis/SortAreas.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace qs::analysis::ui {

class Tfrmsortoption : public QDialog {
public:
    // Shows the area's direction and keys.
    Tfrmsortoption(const TSortinforItem& item, QWidget* parent = nullptr);
    ~Tfrmsortoption() override;

    // Relabels and refills both key boxes for the direction; the first main entry, no secondary one.
    void SetDirection(bool byRow);
    // "确定": the keys checked (a message box tells why, the dialog stays open) and stored; true when valid.
    bool TryAccept();

    TSortinforItem Item;
    QComboBox* direction;
    QLabel* mainLabel;
    QLabel* secondLabel;
    QComboBox* mainKey;
    QComboBox* secondKey;
    QCheckBox* mainDescending;
    QCheckBox* secondDescending;
    QPushButton* okButton;

private:
    void Fill(bool byRow);
};

// Installs the dialog as the sort areas' editor.
void InstallSortOptionDialog();
// Runs the dialog instead of exec() when set (tests drive it so); the result is the dialog's.
std::function<int(Tfrmsortoption&)>& SortOptionDialogRunner();

}  // namespace qs::analysis::ui
