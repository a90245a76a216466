#pragma once

// Drives the modal windows of the widget tests: the file dialog and the message boxes, which run
// event loops of their own, are answered from timers that fire inside those loops.

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

namespace cubiscope::test {

// Acts on the modal windows that come up while it lives, one step for each. Every message box
// met is written down. A modal window that no step expects is written down and closed, so a
// wrong flow fails instead of hanging.
class ModalDriver final : public QObject {
public:
    enum class Kind { FileDialog, MessageBox };
    struct Step {
        Kind kind;
        std::function<void(QWidget *)> act;
    };

    explicit ModalDriver(std::vector<Step> steps);

    bool done() const { return m_next == m_steps.size(); }

    struct Result {
        bool done = false;
        // The message boxes met, as "replace", "create", "refused" and "too long" for the save
        // dialog's questions and its refusals, or the kind, caption and text of any other box.
        std::vector<std::string> boxes;
        std::vector<std::string> unexpected;
    };
    Result result() const { return {done(), m_boxes, m_unexpected}; }

private:
    void pollSoon();
    void poll();

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_unexpected;
    QSet<QWidget *> m_acting; // windows that an unfinished act works on
    QElapsedTimer m_clock;
    QPointer<QMessageBox> m_lastBox; // null again once the box is gone
};

// The file dialog's name field and its buttons.
QLineEdit *nameField(QWidget *dialog);
QPushButton *dialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which);

// In the file dialog: type `name` in the name field, as the user would with the field focused
// (which lets the dialog drop a file selected before from its list), and press Save.
ModalDriver::Step chooseName(const QString &name);

// In a message box: run `before`, then press `button`.
ModalDriver::Step answer(QMessageBox::StandardButton button, std::function<void()> before = {});

} // namespace cubiscope::test
