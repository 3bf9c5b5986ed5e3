/*
 * A scroll area that shows a THexDocument as rows of address, hex digits and characters, and edits
 * it by keyboard, clipboard and search. The caret and the anchor are byte offsets that bound the
 * selection, and m_nibble tells which digit of the caret's byte is next. Changes go to the
 * document first and then through edited, which clamps the caret to the new size, refits the
 * scroll bars and emits changed. Painting and hit testing share the same column functions, all
 * measured in characters of a fixed-pitch font, so a layout change must be made in those
 * functions.
 */
#include "uHexEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace {
const QString kOctetMime = QStringLiteral("application/octet-stream");
// A clipboard copy larger than this would hold gigabytes in memory twice over.
constexpr qint64 kMaxClipboard = 64 * 1024 * 1024;
const QColor kAddressColor(0, 0, 255);  // blue
const QColor kLineColor(0, 0, 128);     // navy

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// One character for one byte keeps the text column aligned; control bytes and those from 0x7f up
// show as dots.
QChar shownChar(uchar b) { return (b >= 0x20 && b < 0x7f) ? QChar(b) : QChar('.'); }

QString hexOf(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex(' ').toUpper());
}
}

QByteArray HexDigitsToBytes(const QString& text)
{
    // Digits are paired across whatever stands between them, since other characters are skipped:
    // "4 1" gives 41. An odd digit at the end becomes a byte of its own, so "414" gives 41 04.
    QByteArray out;
    int high = -1;
    for (QChar c : text) {
        const int v = hexValue(c);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.append(char(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0)
        out.append(char(high));
    return out;
}

THexEditor::THexEditor(QWidget* parent) : QAbstractScrollArea(parent)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // The layout takes the width of "0" for each character, so a substitute font with varying
    // widths would break the columns.
    if (!QFontInfo(f).fixedPitch())
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setBold(true);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    // Comes after setFont, because the row length and scroll ranges are measured with the font.
    updateScrollBars();
}

HexResult THexEditor::LoadFromFile(const QString& path)
{
    const HexResult r = m_doc.Load(path);
    if (!r.ok())
        return r;
    // View state is reset only after a successful load; a failed one leaves the old document and
    // caret in place. The scope end of -1 stands for the whole document.
    m_caret = m_anchor = 0;
    m_nibble = 0;
    m_scopeEnd = -1;
    verticalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
    return r;
}

HexResult THexEditor::SaveToFile(const QString& path, const std::function<void(qint64, qint64)>& progress)
{
    // Uses the writer and this class's AdoptSaved rather than the document's SaveTo, so the caret
    // and anchor are checked against the adopted file.
    const HexResult r = m_doc.SaveWriter().WriteTo(path, progress);
    return r.ok() ? AdoptSaved(path) : r;
}

HexResult THexEditor::AdoptSaved(const QString& path)
{
    const HexResult r = m_doc.AdoptSaved(path);
    if (r.ok()) {
        m_caret = std::min(m_caret, m_doc.Size());
        m_anchor = std::min(m_anchor, m_doc.Size());
        viewport()->update();
    }
    return r;
}

// ---- Layout -------------------------------------------------------------------------------

int THexEditor::addressDigits() const { return m_doc.Size() > 0xFFFFFFFFLL ? 12 : 8; }
// At least 1, as hitTest divides by it.
int THexEditor::charWidth() const { return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0'))); }
int THexEditor::lineHeight() const { return fontMetrics().height() + 2; }
// With 8 address digits this is 11 characters: a blank, the address, a blank, the separator's
// place at 10, then the first byte.
int THexEditor::digitsX() const { return charWidth() * (addressDigits() + 3); }
// Three characters a byte, one more between groups of eight.
int THexEditor::byteX(int column) const
{
    // Column 8 starts at 25 characters, 24 for the bytes before it and one for the gap. Column 16
    // of a 16-byte row, used for the text column, is held in the last group and gives 49, so no
    // gap follows the final byte.
    return digitsX() + charWidth() * (column * 3 + std::min(column, m_bytesPerRow - 1) / 8);
}
int THexEditor::textX() const { return byteX(m_bytesPerRow) + charWidth() * 2; }

// The extra row gives the caret a place after the last byte: 32 bytes in rows of 16 make three
// rows, the last without bytes, and an empty document has one.
qint64 THexEditor::RowCount() const { return m_doc.Size() / m_bytesPerRow + 1; }

THexEditor::RowText THexEditor::Row(qint64 row) const
{
    RowText r;
    if (row < 0 || row >= RowCount())
        return r;
    const qint64 offset = row * m_bytesPerRow;
    // Padded with zeros to the address width, so row 1 of 16 bytes reads 00000010.
    r.Address = QStringLiteral("%1").arg(offset, addressDigits(), 16, QLatin1Char('0')).toUpper();
    const QByteArray bytes = m_doc.Read(offset, m_bytesPerRow);
    r.Digits = hexOf(bytes);
    for (char c : bytes)
        r.Text += shownChar(uchar(c));
    return r;
}

qint64 THexEditor::topRow() const { return qint64(verticalScrollBar()->value()) * m_scrollScale; }
int THexEditor::visibleRows() const { return std::max(1, viewport()->height() / lineHeight()); }

void THexEditor::updateScrollBars()
{
    // The row length comes first, since the row count and both ranges depend on it.
    fitRowLength();
    const qint64 rows = RowCount();
    // Scroll bars hold an int, so in huge documents one step stands for several rows. Up to about
    // a billion rows the scale is 1; three billion rows give 3 and a range of about a billion
    // steps.
    m_scrollScale = std::max<qint64>(1, rows / (INT_MAX / 2) + 1);
    const qint64 maxTop = std::max<qint64>(0, rows - visibleRows());
    // Rounded up so that the last rows can be reached: with 10 rows to scroll and a scale of 3 the
    // maximum is 4, not 3.
    verticalScrollBar()->setRange(0, int((maxTop + m_scrollScale - 1) / m_scrollScale));
    verticalScrollBar()->setPageStep(std::max(1, int(visibleRows() / m_scrollScale)));
    const int width = textX() + charWidth() * (m_bytesPerRow + 1);
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexEditor::ensureCaretVisible()
{
    // Scrolling up rounds the step down and scrolling down rounds it up, so the caret's row is
    // inside the view for a scale above 1 too. With 20 visible rows and scale 1, row 50 puts row
    // 31 at the top.
    const qint64 row = m_caret / m_bytesPerRow;
    const qint64 top = topRow();
    if (row < top)
        verticalScrollBar()->setValue(int(row / m_scrollScale));
    else if (row >= top + visibleRows())
        verticalScrollBar()->setValue(int((row - visibleRows() + 1 + m_scrollScale - 1) / m_scrollScale));
    viewport()->update();
}

bool THexEditor::fitRowLength()
{
    // Measured against the frame less a vertical scroll bar, whether or not one shows, so the
    // bar coming and going cannot make the rows change back and forth.
    const int width = contentsRect().width() - verticalScrollBar()->sizeHint().width();
    const int cw = charWidth();
    // A row of n bytes: address, digits with a gap each eight, two blanks, text, one blank.
    auto needed = [&](int n) { return digitsX() + cw * (4 * n + (n - 1) / 8 + 3); };
    // Rows grow by whole groups of eight from a minimum of 16. With 8 address digits, 16 bytes
    // need 79 characters and 24 need 112; below 79 the horizontal bar takes over.
    int n = 16;
    while (needed(n + 8) <= width)
        n += 8;
    if (n == m_bytesPerRow)
        return false;
    m_bytesPerRow = n;
    return true;
}

void THexEditor::resizeEvent(QResizeEvent* e)
{
    const int before = m_bytesPerRow;
    QAbstractScrollArea::resizeEvent(e);
    // Runs after the base class has handled the resize. A new row length makes the same scroll
    // value show other bytes, so the view is then brought back to the caret.
    updateScrollBars();
    if (m_bytesPerRow != before)
        ensureCaretVisible();
}

// The scroll distance is ignored: a step may mean several rows, so the view is drawn afresh from
// the scroll bar values.
void THexEditor::scrollContentsBy(int, int) { viewport()->update(); }

void THexEditor::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    p.setFont(font());
    const int cw = charWidth(), lh = lineHeight(), ascent = fontMetrics().ascent() + 1;
    const int dx = -horizontalScrollBar()->value();
    const qint64 top = topRow();
    // One row more than fits, for the row cut off at the lower edge.
    const int rows = visibleRows() + 1;
    // The visible bytes are fetched in one call and indexed from the top row below, instead of a
    // document read for each cell.
    const QByteArray bytes = m_doc.Read(top * m_bytesPerRow, qint64(rows) * m_bytesPerRow);
    const qint64 selStart = SelStart(), selEnd = SelEnd();
    const QColor selBack = palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    const QColor selText = palette().color(QPalette::HighlightedText);

    // Separators between the three columns.
    p.setPen(kLineColor);
    const int sep1 = digitsX() - cw, sep2 = textX() - cw;
    p.drawLine(sep1 + dx, 0, sep1 + dx, viewport()->height());
    p.drawLine(sep2 + dx, 0, sep2 + dx, viewport()->height());

    for (int r = 0; r < rows && top + r < RowCount(); ++r) {
        const qint64 rowOffset = (top + r) * m_bytesPerRow;
        const int y = r * lh;
        p.setPen(kAddressColor);
        p.drawText(cw + dx, y + ascent,
                   QStringLiteral("%1").arg(rowOffset, addressDigits(), 16, QLatin1Char('0')).toUpper());
        for (int c = 0; c < m_bytesPerRow; ++c) {
            const qint64 i = qint64(r) * m_bytesPerRow + c;
            const qint64 offset = rowOffset + c;
            // The bytes end within this row; its address has been drawn already, so the row after
            // a full last one shows an address alone.
            if (i >= bytes.size())
                break;
            const uchar b = uchar(bytes[i]);
            const bool selected = offset >= selStart && offset < selEnd;
            const QRect hexCell(byteX(c) + dx, y, cw * 2, lh);
            const QRect textCell(textX() + c * cw + dx, y, cw, lh);
            if (selected) {
                p.fillRect(hexCell, selBack);
                p.fillRect(textCell, selBack);
            }
            p.setPen(selected ? selText : palette().color(QPalette::Text));
            p.drawText(hexCell.x(), y + ascent, QString::fromLatin1(QByteArray(1, char(b)).toHex().toUpper()));
            p.drawText(textCell.x(), y + ascent, QString(shownChar(b)));
        }
    }

    // The caret: a solid bar in the active area, an outline at the same byte in the other.
    const qint64 caretRow = m_caret / m_bytesPerRow;
    if (caretRow >= top && caretRow < top + rows) {
        const int c = int(m_caret % m_bytesPerRow);
        const int y = int(caretRow - top) * lh;
        // In insert mode the caret is a bar two pixels wide, in overwrite mode it covers the
        // character it will replace. A set nibble moves it to the byte's second digit.
        const QRect digitRect(byteX(c) + dx + (m_nibble ? cw : 0), y, m_insert ? 2 : cw, lh);
        const QRect textRect(textX() + c * cw + dx, y, m_insert ? 2 : cw, lh);
        const QRect active = m_area == eaText ? textRect : digitRect;
        const QRect other = m_area == eaText ? QRect(byteX(c) + dx, y, cw * 2, lh) : textRect;
        p.setPen(kLineColor);
        p.drawRect(other.adjusted(0, 0, -1, -1));
        if (hasFocus()) {
            // Inverted, so the digit or character under the caret stays readable.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(active, Qt::white);
        } else {
            p.drawRect(active.adjusted(0, 0, -1, -1));
        }
    }
}

// ---- Caret and selection ------------------------------------------------------------------

void THexEditor::SetActiveArea(EditArea area)
{
    // Values other than eaText fall back to the digits. The nibble is cleared because the text
    // area has no half bytes.
    m_area = area == eaText ? eaText : eaDigits;
    m_nibble = 0;
    viewport()->update();
}

void THexEditor::SetInsertMode(bool on)
{
    m_insert = on;
    viewport()->update();
}

void THexEditor::SetCaretOffset(qint64 offset, bool select)
{
    // The size itself is a valid caret position, the place after the last byte. Callers such as
    // the arrow keys pass offsets below 0 or past the end and rely on this clamp.
    m_caret = std::clamp<qint64>(offset, 0, m_doc.Size());
    if (!select)
        m_anchor = m_caret;
    // Clears the nibble, so a caller that wants the second digit must set it after this call.
    m_nibble = 0;
    ensureCaretVisible();
}

void THexEditor::SetSelection(qint64 start, qint64 end)
{
    // The start becomes the anchor and the end the caret, so a start above the end makes a
    // selection whose caret stands at its front.
    m_anchor = std::clamp<qint64>(start, 0, m_doc.Size());
    SetCaretOffset(end, true);
}

bool THexEditor::hitTest(const QPoint& pos, qint64& offset, EditArea& area, int& nibble) const
{
    const int cw = charWidth();
    const int x = pos.x() + horizontalScrollBar()->value();
    // A drag can leave the viewport above or below, so the row is clamped to the document.
    const qint64 row = std::clamp<qint64>(topRow() + pos.y() / lineHeight(), 0, RowCount() - 1);
    int column = -1;
    nibble = 0;
    if (x >= textX() - cw / 2) {
        area = eaText;
        // Rounds to the nearest character boundary: with characters 10 wide, a click 7 into a cell
        // gives the next column.
        column = std::clamp((x - textX() + cw / 2) / cw, 0, m_bytesPerRow - 1);
    } else if (x >= digitsX() - cw) {
        area = eaDigits;
        // Searched from the right, so a click in the blank after a byte belongs to the byte on its
        // left.
        for (int c = m_bytesPerRow - 1; c >= 0; --c)
            if (x >= byteX(c) - cw / 2) {
                column = c;
                nibble = x >= byteX(c) + cw ? 1 : 0;
                break;
            }
        column = std::max(column, 0);
    } else {
        // The address column is no target; offset and area are left unset, so callers must test
        // the result first.
        return false;
    }
    // Clicks beyond the last byte land on the end, where there is no second digit to stand on.
    offset = std::min(row * m_bytesPerRow + column, m_doc.Size());
    if (offset == m_doc.Size())
        nibble = 0;
    return true;
}

void THexEditor::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(e);
    qint64 offset;
    EditArea area;
    int nibble;
    if (!hitTest(e->position().toPoint(), offset, area, nibble))
        return;
    m_area = area;
    // The order matters: this call clears the nibble, and the one that was hit is set after it.
    // Shift keeps the anchor and so extends the selection.
    SetCaretOffset(offset, e->modifiers() & Qt::ShiftModifier);
    m_nibble = nibble;
    viewport()->update();
}

void THexEditor::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    qint64 offset;
    EditArea area;
    int nibble;
    // The area found is not stored, so a drag into the other column goes on selecting in the area
    // where it began. Pressing at byte 4 and dragging to 7 puts the caret at 8, which selects
    // bytes 4 to 7.
    if (hitTest(e->position().toPoint(), offset, area, nibble)) {
        // Dragging forward selects the byte under the pointer as well.
        SetCaretOffset(offset >= m_anchor ? std::min(offset + 1, m_doc.Size()) : offset, true);
    }
}

void THexEditor::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // The caret's shape and the selection colour depend on the focus, so both focus events
    // repaint.
    viewport()->update();
}

void THexEditor::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

// ---- Keyboard -----------------------------------------------------------------------------

bool THexEditor::event(QEvent* e)
{
    // While the editor has the focus its own keys win over the main window's shortcuts: the
    // clipboard and undo keys, caret movement and typing.
    if (e->type() == QEvent::ShortcutOverride) {
        // Accepting this event makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut.
        auto* k = static_cast<QKeyEvent*>(e);
        for (auto key : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
                         QKeySequence::Redo, QKeySequence::SelectAll})
            if (k->matches(key)) {
                e->accept();
                return true;
            }
        const auto mods = k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        // The key codes for Home, End, the arrows, PageUp and PageDown follow one another, so one
        // range covers them.
        const bool movement = k->key() >= Qt::Key_Home && k->key() <= Qt::Key_PageDown;  // Home .. PageDown
        const bool editing = k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Insert;
        const bool typing = mods == Qt::NoModifier && !k->text().isEmpty() && k->text()[0].isPrint();
        if ((movement && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) || (editing && mods == Qt::NoModifier)
            || typing) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void THexEditor::keyPressEvent(QKeyEvent* e)
{
    // The standard sequences are tested before the plain keys, so a platform binding that uses
    // Delete or Insert with a modifier is not taken for the key alone.
    if (e->matches(QKeySequence::Copy))
        return ExecuteCommand(ecCopy);
    if (e->matches(QKeySequence::Cut))
        return ExecuteCommand(ecCut);
    if (e->matches(QKeySequence::Paste))
        return ExecuteCommand(ecPaste);
    if (e->matches(QKeySequence::Undo))
        return ExecuteCommand(ecUndo);
    if (e->matches(QKeySequence::Redo))
        return ExecuteCommand(ecRedo);
    if (e->matches(QKeySequence::SelectAll)) {
        SetSelection(0, m_doc.Size());
        return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const qint64 page = qint64(visibleRows()) * m_bytesPerRow;
    auto move = [&](qint64 to) { SetCaretOffset(to, shift); };
    switch (e->key()) {
    case Qt::Key_Left:
        // From the second digit, Left first returns to the first digit of the same byte. With
        // Shift it moves by a whole byte, as selections consist of bytes.
        if (m_area == eaDigits && m_nibble == 1 && !shift) {
            m_nibble = 0;
            viewport()->update();
        } else {
            move(m_caret - 1);
        }
        return;
    case Qt::Key_Right: move(m_caret + 1); return;
    case Qt::Key_Up: move(m_caret - m_bytesPerRow); return;
    case Qt::Key_Down: move(m_caret + m_bytesPerRow); return;
    case Qt::Key_PageUp: move(m_caret - page); return;
    case Qt::Key_PageDown: move(m_caret + page); return;
    // With 16 bytes in a row and the caret at 37, Home goes to 32 and End to 47, or to the
    // document's end if that comes first. Ctrl goes to the ends of the document.
    case Qt::Key_Home: move(ctrl ? 0 : m_caret - m_caret % m_bytesPerRow); return;
    case Qt::Key_End:
        move(ctrl ? m_doc.Size() : std::min(m_doc.Size(), m_caret - m_caret % m_bytesPerRow + m_bytesPerRow - 1));
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: SetActiveArea(m_area == eaDigits ? eaText : eaDigits); return;
    case Qt::Key_Insert: SetInsertMode(!m_insert); return;
    case Qt::Key_Delete: deleteBytes(false); return;
    case Qt::Key_Backspace: deleteBytes(true); return;
    default: break;
    }
    const QString t = e->text();
    // Anything but a single character without Ctrl or Alt is left to the base class.
    if (t.size() != 1 || ctrl || (e->modifiers() & Qt::AltModifier))
        return QAbstractScrollArea::keyPressEvent(e);
    if (m_area == eaDigits) {
        const int v = hexValue(t[0]);
        // Other characters typed in the digits area are dropped without effect.
        if (v >= 0)
            typeDigit(v);
        return;
    }
    const QByteArray b = t.toLatin1();
    // One key makes one byte, so only characters up to 0xFF are taken; "é" is stored as E9.
    if (t[0].unicode() >= 0x20 && t[0].unicode() < 0x100)
        typeByte(uchar(b[0]));
}

void THexEditor::edited(qint64 caret)
{
    // Called after the document has changed, so the clamp uses the new size. Caret and anchor
    // meet, which ends the selection; the nibble is not touched, so typeDigit sets it after this
    // call.
    m_caret = m_anchor = std::clamp<qint64>(caret, 0, m_doc.Size());
    // The scroll range must be refitted before the caret is shown, or a caret in a newly added row
    // would be held at the old maximum.
    updateScrollBars();
    ensureCaretVisible();
    emit changed();
}

void THexEditor::typeDigit(int value)
{
    // Only insert mode replaces the selection; in overwrite mode typing goes to the caret's byte.
    if (SelectionAvailable() && m_insert) {
        m_doc.Replace(SelStart(), SelEnd() - SelStart(), {});
        edited(SelStart());
    }
    const bool atEnd = m_caret >= m_doc.Size();
    if (m_nibble == 0) {
        const uchar old = atEnd || m_insert ? 0 : uchar(m_doc.Read(m_caret, 1)[0]);
        // The first digit sets the high half and the caret stays. Typing A then B over 3F gives
        // AF, then AB; in insert mode the first digit inserts A0, which the second turns into AB.
        const uchar b = uchar(value << 4 | (old & 0x0f));
        m_doc.Replace(m_caret, m_insert || atEnd ? 0 : 1, QByteArray(1, char(b)));
        edited(m_caret);
        m_nibble = 1;
    } else {
        const QByteArray cur = m_doc.Read(m_caret, 1);
        const uchar old = cur.isEmpty() ? 0 : uchar(cur[0]);
        // One byte is replaced in insert mode too, as the first digit has already put it there.
        m_doc.Replace(m_caret, 1, QByteArray(1, char((old & 0xf0) | value)));
        edited(m_caret + 1);
        m_nibble = 0;
    }
    viewport()->update();
}

void THexEditor::typeByte(uchar b)
{
    qint64 at = m_caret;
    if (SelectionAvailable() && m_insert) {
        at = SelStart();
        m_doc.Replace(at, SelEnd() - at, QByteArray(1, char(b)));
    } else {
        // At the end of the document Replace reduces the removed length to 0, so overwriting there
        // appends.
        m_doc.Replace(at, m_insert ? 0 : 1, QByteArray(1, char(b)));
    }
    edited(at + 1);
}

void THexEditor::deleteBytes(bool backward)
{
    if (SelectionAvailable()) {
        const qint64 s = SelStart();
        m_doc.Replace(s, SelEnd() - s, {});
        edited(s);
        return;
    }
    // Without a selection only insert mode removes bytes; overwrite mode just steps back.
    if (!m_insert) {
        if (backward)
            SetCaretOffset(m_caret - 1);
        return;
    }
    const qint64 at = backward ? m_caret - 1 : m_caret;
    // Backspace at the start gives -1 and Delete at the end gives the size; neither has a byte to
    // remove.
    if (at < 0 || at >= m_doc.Size())
        return;
    m_doc.Replace(at, 1, {});
    edited(at);
}

// ---- Commands -----------------------------------------------------------------------------

void THexEditor::copy()
{
    if (!SelectionAvailable())
        return;
    const qint64 len = SelEnd() - SelStart();
    if (len > kMaxClipboard) {
        QMessageBox::warning(this, QStringLiteral("Vistrel"),
                             QStringLiteral("The selection is too large to copy (more than 64 Mb)."));
        return;
    }
    const QByteArray bytes = m_doc.Read(SelStart(), len);
    auto* mime = new QMimeData;
    // The raw bytes go along with the text, so a paste into this editor restores them exactly,
    // whichever area is active.
    mime->setData(kOctetMime, bytes);
    // As text: the digits from the digits area, the characters from the text area.
    if (m_area == eaDigits)
        mime->setText(hexOf(bytes));
    else
        mime->setText(QString::fromLatin1(bytes));
    // The clipboard takes ownership of the mime object.
    QApplication::clipboard()->setMimeData(mime);
}

void THexEditor::paste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    QByteArray bytes;
    // Raw bytes are preferred over text. Plain text is read as hex digits or stored as UTF-8,
    // depending on the active area.
    if (mime->hasFormat(kOctetMime))
        bytes = mime->data(kOctetMime);
    else if (m_area == eaDigits)
        bytes = HexDigitsToBytes(mime->text());
    else
        bytes = mime->text().toUtf8();
    if (bytes.isEmpty())
        return;
    qint64 at = m_caret;
    qint64 remove = 0;
    // A selection is replaced whole in either mode. Without one, overwrite mode covers as many
    // bytes as are pasted: 10 bytes put 4 before the end replace 4 and add 6.
    if (SelectionAvailable()) {
        at = SelStart();
        remove = SelEnd() - at;
    } else if (!m_insert) {
        remove = std::min<qint64>(bytes.size(), m_doc.Size() - at);
    }
    m_doc.Replace(at, remove, bytes);
    edited(at + bytes.size());
}

void THexEditor::ExecuteCommand(Command command, THexSearchData* data)
{
    switch (command) {
    case ecUndo:
    case ecRedo: {
        const qint64 at = command == ecUndo ? m_doc.Undo() : m_doc.Redo();
        // With nothing to undo or redo the offset is -1, and no change is signalled.
        if (at >= 0)
            edited(at);
        break;
    }
    case ecCopy: copy(); break;
    case ecCut:
        if (SelectionAvailable()) {
            copy();
            const qint64 s = SelStart();
            m_doc.Replace(s, SelEnd() - s, {});
            edited(s);
        }
        break;
    case ecPaste: paste(); break;
    case ecSearch:
    case ecReplace:
        if (data)
            search(*data, command == ecReplace);
        break;
    }
}

bool THexEditor::patternsOf(THexSearchData& data, bool replace, QByteArray& find, QByteArray& with) const
{
    // Hex patterns need digits on both sides. In text mode an empty replacement is allowed and
    // deletes the matches.
    if (data.Has(THexSearchData::esoTreatAsDigits)) {
        find = HexDigitsToBytes(data.TextToFind);
        if (find.isEmpty()) {
            data.ErrorReason = THexSearchData::eseNoDigitsFind;
            return false;
        }
        if (replace) {
            with = HexDigitsToBytes(data.TextToReplace);
            if (with.isEmpty()) {
                data.ErrorReason = THexSearchData::eseNoDigitsReplace;
                return false;
            }
        }
    } else {
        find = data.TextToFind.toUtf8();
        with = data.TextToReplace.toUtf8();
        if (find.isEmpty()) {
            data.ErrorReason = THexSearchData::eseNoMatch;
            return false;
        }
    }
    return true;
}

void THexEditor::search(THexSearchData& data, bool replace)
{
    data.ErrorReason = THexSearchData::eseOk;
    QByteArray find, with;
    if (!patternsOf(data, replace, find, with))
        return;
    const bool backward = data.Has(THexSearchData::esoBackwards);
    // Digits are compared exactly, since folding case would let 41 match 61.
    const bool matchCase = data.Has(THexSearchData::esoMatchCase) || data.Has(THexSearchData::esoTreatAsDigits);
    const bool first = data.Has(THexSearchData::esoFirstSearch);
    // Cleared in the caller's data, so the next call with the same data continues from the caret
    // and keeps the stored scope.
    data.Set(THexSearchData::esoFirstSearch, false);

    // The scope: the selection taken at the first search when asked, else the whole document.
    if (first) {
        if (data.Has(THexSearchData::esoSelectedOnly) && SelectionAvailable()) {
            m_scopeStart = SelStart();
            m_scopeEnd = SelEnd();
        } else {
            m_scopeStart = 0;
            m_scopeEnd = -1;
        }
    }
    qint64 scopeStart = m_scopeEnd < 0 ? 0 : m_scopeStart;
    // The document may have become shorter since the scope was taken.
    qint64 scopeEnd = m_scopeEnd < 0 ? m_doc.Size() : std::min(m_scopeEnd, m_doc.Size());
    qint64 from = first && data.Has(THexSearchData::esoEntireScope) ? (backward ? scopeEnd : scopeStart) : m_caret;
    // Selecting forward leaves the caret at the end of the scope, where a forward search would
    // find nothing, so the search starts at the proper edge.
    if (first && m_scopeEnd >= 0 && (from <= scopeStart || from >= scopeEnd))
        from = backward ? scopeEnd : scopeStart;

    if (!replace) {
        const qint64 hit = m_doc.Find(find, from, scopeStart, scopeEnd, backward, matchCase);
        if (hit < 0) {
            data.ErrorReason = THexSearchData::eseNoMatch;
            return;
        }
        // The caret goes to the side the search is heading for, so the next search does not find
        // the same match again.
        if (backward)
            SetSelection(hit + find.size(), hit);
        else
            SetSelection(hit, hit + find.size());
        return;
    }

    const bool all = data.Has(THexSearchData::esoAll);
    bool prompt = data.Has(THexSearchData::esoPrompt);
    const qint64 delta = qint64(with.size()) - find.size();
    if (all && !prompt) {
        // Every match in one step, collected first so the document changes once.
        std::vector<qint64> hits;
        qint64 at = from;
        for (;;) {
            const qint64 hit = m_doc.Find(find, at, scopeStart, scopeEnd, backward, matchCase);
            if (hit < 0)
                break;
            hits.push_back(hit);
            // Continues beyond the match, so hits do not overlap: "aa" in "aaaa" is found at 0 and
            // 2.
            at = backward ? hit : hit + find.size();
        }
        if (hits.empty()) {
            data.ErrorReason = THexSearchData::eseNoMatch;
            return;
        }
        // ReplaceMany needs ascending offsets, and a backward search collects them the other way
        // round.
        if (backward)
            std::reverse(hits.begin(), hits.end());
        m_doc.ReplaceMany(hits, find.size(), with);
        if (m_scopeEnd >= 0)
            m_scopeEnd += delta * qint64(hits.size());
        // The replacements before the last one have shifted it. With hits at 10, 20 and 30 and 2
        // bytes replaced by 5, it now starts at 36 and the caret goes to 41.
        const qint64 last = hits.back() + delta * qint64(hits.size() - 1);
        edited(last + with.size());
        return;
    }

    int found = 0;
    bool runAll = all;
    // The replacements made in this loop undo as one step. The loop is left by break alone, so
    // EndGroup is reached.
    m_doc.BeginGroup();
    qint64 at = from;
    for (;;) {
        const qint64 hit = m_doc.Find(find, at, scopeStart, scopeEnd, backward, matchCase);
        if (hit < 0)
            break;
        ++found;
        SetSelection(hit, hit + find.size());
        int answer = QMessageBox::Yes;
        if (prompt)
            answer = ReplacePrompt ? ReplacePrompt(hit)
                                   : QMessageBox::question(this, QStringLiteral("Vistrel"),
                                                           QStringLiteral("Replace this occurrence?"),
                                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll
                                                               | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            break;
        // This match is replaced as well, and the rest follow without a question.
        if (answer == QMessageBox::YesToAll) {
            prompt = false;
            runAll = true;
        }
        if (answer == QMessageBox::No) {
            // A declined match is stepped over; unless the run covers all matches, the search ends
            // here with the match still selected.
            at = backward ? hit : hit + find.size();
            if (!runAll)
                break;
            continue;
        }
        m_doc.Replace(hit, find.size(), with);
        // Both the local end and the stored one move with the change in length, so the scope still
        // covers the same text for this loop and for later calls.
        scopeEnd += delta;
        if (m_scopeEnd >= 0)
            m_scopeEnd += delta;
        edited(hit + with.size());
        if (backward)
            SetSelection(hit + with.size(), hit);
        else
            SetSelection(hit, hit + with.size());
        // Goes on behind the inserted bytes, or before them when searching backward, so a
        // replacement that contains the pattern, such as "a" by "aa", is not matched again.
        at = backward ? hit : hit + with.size();
        if (!runAll)
            break;
    }
    m_doc.EndGroup();
    // Counts matches offered, not replaced, so declining one is not reported as no match.
    if (found == 0)
        data.ErrorReason = THexSearchData::eseNoMatch;
}
