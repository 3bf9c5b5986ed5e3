// The editor module: source editors with syntax colouring (QScintilla) for the gallery tab.
// Loaded when the first such editor is made; reached through the table VistrelEditorModule returns.
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include "generators/uSourceEditor.h"

namespace {
class TScintillaEditor : public QsciScintilla, public ISourceEditor {
public:
    TScintillaEditor(SourceLanguage language, QWidget* parent) : QsciScintilla(parent)
    {
        QsciLexer* lexer = language == SourceLanguage::Css ? static_cast<QsciLexer*>(new QsciLexerCSS(this))
                                                           : static_cast<QsciLexer*>(new QsciLexerHTML(this));
        setLexer(lexer);
        setUtf8(true);
        setEolMode(QsciScintilla::EolUnix);
        setMarginLineNumbers(0, true);
        setMarginWidth(0, QStringLiteral("0000"));
        connect(this, &QsciScintilla::textChanged, this, [this] {
            if (m_changed)
                m_changed();
        });
    }
    QWidget* Widget() override { return this; }
    QString Text() const override { return text(); }
    void SetText(const QString& t) override { setText(t); }
    void Clear() override { clear(); }
    QString SelectedText() const override { return selectedText(); }
    void ReplaceSelectedText(const QString& t) override { replaceSelectedText(t); }
    void SelectAll(bool select) override { selectAll(select); }
    void Copy() override { copy(); }
    void Cut() override { cut(); }
    void Paste() override { paste(); }
    void SetOnChanged(std::function<void()> changed) override { m_changed = std::move(changed); }
    QString Limitation() const override { return {}; }

private:
    std::function<void()> m_changed;
};

ISourceEditor* createEditor(SourceLanguage language, QWidget* parent) { return new TScintillaEditor(language, parent); }

const TEditorModuleApi kApi{sizeof(TEditorModuleApi), &createEditor};
}

extern "C" Q_DECL_EXPORT const TEditorModuleApi* VistrelEditorModule() { return &kApi; }
