#pragma once
// THexEditor: a scrolling view of a THexDocument in three columns (offset, hex digits, text)
// with a caret in either the digits or the text area, selection, overwrite and insert typing,
// the clipboard, undo and redo, and find and replace driven by a THexSearchData record.
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QString>
#include <functional>

#include "uHexDocument.h"

// What a find or replace is asked to do, and why it stopped. The tab owns one per page; the
// find and replace dialogs fill it and the editor reports back through ErrorReason.
struct THexSearchData {
    enum Reason { eseOk, eseNoDigitsFind, eseNoDigitsReplace, eseNoMatch };
    enum Option {
        esoMatchCase = 0x01,
        esoBackwards = 0x02,
        esoSelectedOnly = 0x04,
        esoEntireScope = 0x08,
        esoPrompt = 0x10,
        esoTreatAsDigits = 0x20,  // the texts are hexadecimal digits, not characters
        esoFirstSearch = 0x40,     // start from the origin; cleared once the search ran
        esoAll = 0x80,             // replace every match
    };
    Reason ErrorReason = eseOk;
    int Options = 0;
    QString TextToFind, TextToReplace;

    bool Has(Option o) const { return (Options & o) != 0; }
    void Set(Option o, bool on) { Options = on ? (Options | o) : (Options & ~o); }
};

// Hexadecimal digits of the text as bytes (other characters skipped; a final odd digit is
// the low half of the last byte); empty when the text holds no digit.
QByteArray HexDigitsToBytes(const QString& text);

class THexEditor : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum EditArea { eaNone, eaDigits, eaText };
    enum Command { ecUndo, ecRedo, ecCopy, ecCut, ecPaste, ecSearch, ecReplace };
    // Bytes a row shows: as many groups of eight as the width takes, sixteen at least.
    int BytesPerRow() const { return m_bytesPerRow; }

    explicit THexEditor(QWidget* parent = nullptr);

    THexDocument& Document() { return m_doc; }
    const THexDocument& Document() const { return m_doc; }
    HexResult LoadFromFile(const QString& path);
    // Writes the bytes atomically (see THexDocument::SaveTo); the view follows the saved file.
    HexResult SaveToFile(const QString& path, const std::function<void(qint64, qint64)>& progress = {});
    // After the document's writer has written the path elsewhere: shows that file unchanged.
    HexResult AdoptSaved(const QString& path);

    // Runs an editing command; search and replace need the record and leave their outcome in it.
    void ExecuteCommand(Command command, THexSearchData* data = nullptr);
    bool SelectionAvailable() const { return m_anchor != m_caret; }
    EditArea ActiveArea() const { return m_area; }
    void SetActiveArea(EditArea area);
    qint64 CaretOffset() const { return m_caret; }
    // Moves the caret; with select, the bytes between the old anchor and the offset are selected.
    void SetCaretOffset(qint64 offset, bool select = false);
    void SetSelection(qint64 start, qint64 end);
    qint64 SelStart() const { return std::min(m_anchor, m_caret); }
    qint64 SelEnd() const { return std::max(m_anchor, m_caret); }
    bool InsertMode() const { return m_insert; }
    void SetInsertMode(bool on);

    // What a row shows: the offset, the digits and the text; rows run to one past the last
    // byte so the caret can always stand after it.
    struct RowText {
        QString Address, Digits, Text;
    };
    qint64 RowCount() const;
    RowText Row(qint64 row) const;

    // Asked before each replacement when prompting: QMessageBox::Yes, No, YesToAll or Cancel.
    std::function<int(qint64 offset)> ReplacePrompt;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int addressDigits() const;
    int charWidth() const;
    int lineHeight() const;
    int digitsX() const;
    int textX() const;
    int byteX(int column) const;
    qint64 topRow() const;
    int visibleRows() const;
    void updateScrollBars();
    // Fits the row length to the width; true when it changed.
    bool fitRowLength();
    void ensureCaretVisible();
    bool hitTest(const QPoint& pos, qint64& offset, EditArea& area, int& nibble) const;
    void edited(qint64 caret);
    void typeDigit(int value);
    void typeByte(uchar b);
    void deleteBytes(bool backward);
    void copy();
    void paste();
    void search(THexSearchData& data, bool replace);
    bool patternsOf(THexSearchData& data, bool replace, QByteArray& find, QByteArray& with) const;

    THexDocument m_doc;
    qint64 m_caret = 0, m_anchor = 0;
    int m_nibble = 0;  // 0 high, 1 low half of the byte under the caret
    EditArea m_area = eaDigits;
    bool m_insert = false;
    qint64 m_scopeStart = 0, m_scopeEnd = -1;  // selected-only scope of the running search
    qint64 m_scrollScale = 1;
    int m_bytesPerRow = 16;
};
