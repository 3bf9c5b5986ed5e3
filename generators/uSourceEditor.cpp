/*
 * Picks the implementation behind ISourceEditor: the editor module's own when its function table
 * loads, otherwise a plain text widget whose tooltip and Limitation() tell why. Callers hold just
 * the interface, place its Widget() in a layout and hear of edits through the one callback given
 * to SetOnChanged.
 */
#include "uSourceEditor.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include "foundation/uProgramModule.h"

namespace {
// Plain text without colouring, used when the editor module is missing.
class TPlainSourceEditor : public QPlainTextEdit, public ISourceEditor {
public:
    TPlainSourceEditor(QWidget* parent, QString limitation) : QPlainTextEdit(parent), m_limitation(std::move(limitation))
    {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setToolTip(m_limitation);
        // SetText, Clear and the other editing calls end up here as typing does, so a callback
        // that sets the text again would re-enter itself. Until a callback is set, changes pass
        // silently.
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (m_changed)
                m_changed();
        });
    }
    QWidget* Widget() override { return this; }
    QString Text() const override { return toPlainText(); }
    void SetText(const QString& text) override { setPlainText(text); }
    void Clear() override { clear(); }
    // QTextCursor separates paragraphs with U+2029 instead of a line feed; callers get ordinary
    // line ends.
    QString SelectedText() const override { return textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')); }
    void ReplaceSelectedText(const QString& text) override { insertPlainText(text); }
    void SelectAll(bool select) override
    {
        if (select) {
            selectAll();
        } else {
            // textCursor() returns a copy, so the cleared selection takes effect only once it is
            // set back.
            QTextCursor c = textCursor();
            c.clearSelection();
            setTextCursor(c);
        }
    }
    void Copy() override { copy(); }
    void Cut() override { cut(); }
    void Paste() override { paste(); }
    void SetOnChanged(std::function<void()> changed) override { m_changed = std::move(changed); }
    QString Limitation() const override { return m_limitation; }

private:
    QString m_limitation;
    std::function<void()> m_changed;
};
}

ISourceEditor* CreateSourceEditor(SourceLanguage language, QWidget* parent)
{
    // Loaded on the first call only; a null result is kept too, so later editors are plain as
    // well.
    static const TEditorModuleApi* api =
        LoadProgramModuleTable<TEditorModuleApi>(QStringLiteral("vistrel_editor"), "VistrelEditorModule");
    if (api)
        return api->CreateEditor(language, parent);
    return new TPlainSourceEditor(parent, ProgramModuleMissingText(QStringLiteral("editor"), QStringLiteral("vistrel_editor"))
                                              + QStringLiteral("; the text is edited without syntax colouring."));
}
