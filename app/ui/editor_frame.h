#pragma once

#include <app/ui/editor_card.h>

#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <initializer_list>
#include <qcoro/qcorotask.h>

class EmojiNameRow;
class QLineEdit;

// What an editor says around deleting its record.
struct DeleteTexts {
    QString title;    // the question's title: "Delete Event"
    QString question; // "Are you sure?"
    QString failure;  // before the error's text: "Error deleting event: "
    QString done;     // the notice that offers "Undo": "Event deleted"
};

// The frame of the desktop editors of one record, on an editor card: it asks before it
// deletes and offers "Undo" after, reports a failed write while it is open, binds the keys
// every editor shares and puts the cursor in its first field.
class EditorFrame : public EditorCard {
    Q_OBJECT
public:
    struct Style {
        static constexpr int width = 340;
        static constexpr int padding = 20;
        static constexpr int radius = 20;
    };
    // Puts back what a deletion took away.
    using Undo = std::function<QCoro::Task<>()>;
    // What a write threw, if anything (a task cannot give an exception_ptr itself).
    struct Failure {
        std::exception_ptr error;
    };

    explicit EditorFrame(QWidget* parent = nullptr);

protected:
    // Asks; on yes runs `remove`. When it succeeds, the "Undo" notice gets what it gave and
    // the card closes; when it fails, the error is shown and the card stays. Once the card
    // has closed nothing is shown.
    QCoro::Task<> confirmDelete(DeleteTexts texts, std::function<QCoro::Task<Undo>()> remove);
    // Runs `work` and gives what it threw, if anything, so that the caller can see whether
    // the card is still there before it shows the failure.
    static QCoro::Task<Failure> failureOf(std::function<QCoro::Task<>()> work);
    // An error notice: `prefix` and the error's text.
    void showFailure(const QString& prefix, const Failure& failure);
    // Escape closes; with `remove`, Delete and Backspace (also with Ctrl or Cmd) run it.
    void bindCloseAndDeleteKeys(std::function<void()> remove);
    // Shows `stored` in the row's field; typing and pasting stop at `maxLength` (the row
    // shows it once reached), but a longer text stored earlier is kept whole.
    static void showStored(EmojiNameRow* row, const QString& stored, int maxLength);
    // `field` takes the cursor once the card has been drawn, after `onFirstFrame`.
    void focusAfterFirstFrame(QWidget* field);
    // Tab visits `stops` in this order; the missing ones (nullptr) are left out.
    static void orderTabStops(std::initializer_list<QWidget*> stops);
    // Runs once after the first frame of a card that has a first field, while it is open.
    virtual void onFirstFrame() {}

    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> m_firstField;
    bool m_firstFrameDone = false;
};
