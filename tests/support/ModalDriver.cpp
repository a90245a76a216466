/*
 * Answers modal windows from a chain of 5 ms single-shot timers that the constructor starts along
 * with a clock. poll() looks up the active modal widget, notes a message box it has not met
 * before, and hands the window to the next step if the kinds match; otherwise it records the
 * window as unexpected and closes it. chooseName() and answer() build the steps, and m_next is the
 * position in the script that done() and result() read.
 */
#include "ModalDriver.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace cubiscope::test {
namespace {

// The icon is tested before the text, so a critical box that mentions "already exists" is still
// reported in full and not as "replace". The matches are on English wording; a box worded
// otherwise comes out as "other" with its caption and text.
std::string describe(const QMessageBox &box)
{
    if (box.icon() == QMessageBox::Critical)
        return "critical " + (box.windowTitle() + QStringLiteral(": ") + box.text()).toStdString();
    if (box.text().contains(QStringLiteral("already exists")))
        return "replace";
    if (box.text().contains(QStringLiteral("Do you want to create it?")))
        return "create";
    if (box.text().contains(QStringLiteral("The folder does not exist")))
        return "refused";
    if (box.text().contains(QStringLiteral("The name is longer than the system allows")))
        return "too long";
    return "other " + (box.windowTitle() + QStringLiteral(": ") + box.text()).toStdString();
}

} // namespace

ModalDriver::ModalDriver(std::vector<Step> steps) : m_steps(std::move(steps))
{
    m_clock.start();
    pollSoon();
}

// A fresh single-shot timer each time: a timer does not fire again while its own handler is
// still running, and a step's act may run a nested event loop.
void ModalDriver::pollSoon()
{
    QTimer::singleShot(5, this, &ModalDriver::poll);
}

void ModalDriver::poll()
{
    // Re-armed before any return and before the act, so polling goes on inside a nested loop that
    // the act runs.
    pollSoon();
    QWidget *modal = QApplication::activeModalWidget();
    // A window whose act has not returned yet is skipped; a nested poll would otherwise spend the
    // next step on it or close it.
    if (!modal || !modal->isVisible() || m_acting.contains(modal))
        return;
    const Kind kind = qobject_cast<QFileDialog *>(modal) ? Kind::FileDialog : Kind::MessageBox;
    // The same box can be met by several polls, for instance once for its step and again while it
    // is closing, but is noted once.
    if (auto *box = qobject_cast<QMessageBox *>(modal); box && box != m_lastBox) {
        m_lastBox = box;
        m_boxes.push_back(describe(*box));
    }
    // A step of the other kind is not consumed. From 20 seconds after construction no step is used
    // any more, and windows are closed as unexpected.
    if (!done() && m_steps[m_next].kind == kind && m_clock.elapsed() < 20000) {
        const Step &step = m_steps[m_next++]; // before acting: the act may run a nested loop
        m_acting.insert(modal);
        step.act(modal);
        // The pointer is just a key here, so this also works when the act has destroyed the
        // window.
        m_acting.remove(modal);
        return;
    }
    m_unexpected.push_back(std::string(modal->metaObject()->className()) + " after step " +
                           std::to_string(m_next));
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        box->done(QMessageBox::No);
    else
        static_cast<QDialog *>(modal)->reject();
}

QLineEdit *nameField(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

QPushButton *dialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return buttons ? buttons->button(which) : nullptr;
}

ModalDriver::Step chooseName(const QString &name)
{
    return {ModalDriver::Kind::FileDialog, [name](QWidget *dialog) {
                dialog->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                QLineEdit *field = nameField(dialog);
                field->setFocus(Qt::OtherFocusReason);
                field->setText(name);
                dialogButton(dialog, QDialogButtonBox::Save)->click();
            }};
}

ModalDriver::Step answer(QMessageBox::StandardButton button, std::function<void()> before)
{
    // Captures by copy, because the step runs long after this function has returned.
    return {ModalDriver::Kind::MessageBox, [=](QWidget *modal) {
                if (before)
                    before();
                static_cast<QMessageBox *>(modal)->button(button)->click();
            }};
}

} // namespace cubiscope::test
