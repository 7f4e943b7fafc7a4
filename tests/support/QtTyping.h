// Typing any text into a widget in Qt tests: QTest's key clicks know only ASCII.
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace qs::test {

// One key press and release per character, carrying the character as its text.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
}

}  // namespace qs::test
