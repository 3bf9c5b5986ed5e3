/*
 * Asks for one picture, an output root and a set of size presets, then hands that choice to
 * RunGlyphMaker as a background job. The dialog fills itself from the main ini when it is built
 * and writes its state back whenever it closes. ShowGlyphMaker drives the sequence: check the file
 * type, show the dialog, copy its widgets into a TGlyphJob, start the job. In between, the presets
 * live in the tree rows, filled by FormCreate and read back by CheckedRows.
 */
#include "uDLGGlyphMaker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uHost.h"
#include "foundation/uImageIO.h"
#include "foundation/uSettings.h"
#include "foundation/uSizePresets.h"
#include "foundation/uTextUtils.h"
#include "uGeneratorRun.h"

#include <memory>
#include "uGlyphMaker.h"

namespace {
// FormCreate reads and done writes under these section names, so renaming one loses the choices
// already stored in users' ini files.
const QString kDialogs = QStringLiteral("Dialogs");
const QString kChecked = QStringLiteral("SizePresets_Checked");
const QString kFilter = QStringLiteral("Known Formats|*.png;*.jpe;*.jpeg;*.jpg;*.webp;*.svg;*.cur;*.ico;*.avif;*.pcx;"
                                       "*.psd;*.xbm;*.lzp;*.tga;*.gif;*.pdn;*.ora");
}  // namespace

TfrmDLGGlyphMaker::TfrmDLGGlyphMaker(IHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("frmDLGGlyphMaker"));
    setWindowTitle(QStringLiteral("Glyph Generator"));
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Glyph Generator"), this);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    title->setFont(tf);
    lay->addWidget(title);

    auto tool = [this](const char* name, const char* icon, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        b->setText(text);
        b->setToolTip(text);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return b;
    };
    btnCheck_All = tool("btnCheck_All", "edit-select-all", QStringLiteral("Check All"));
    btnCheck_None = tool("btnCheck_None", "edit-select-none", QStringLiteral("Check None"));
    btnCheck_Invert = tool("btnCheck_Invert", "edit-select-invert", QStringLiteral("Invert"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(btnCheck_All);
    bar->addWidget(btnCheck_None);
    bar->addWidget(btnCheck_Invert);
    bar->addStretch(1);
    lay->addLayout(bar);

    lvSizePresets = new QTreeWidget(this);
    lvSizePresets->setObjectName(QStringLiteral("lvSizePresets"));
    lvSizePresets->setColumnCount(2);
    lvSizePresets->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Sub Directory")});
    lvSizePresets->setHeaderHidden(true);
    lvSizePresets->setRootIsDecorated(false);
    lvSizePresets->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lay->addWidget(lvSizePresets, 1);

    auto* form = new QFormLayout;
    feFilename = new QLineEdit(this);
    feFilename->setObjectName(QStringLiteral("feFilename"));
    feFilename->setPlaceholderText(QStringLiteral("Enter here, or click button to browse"));
    auto* browseFile = tool("btnBrowseFile", "document-open", QStringLiteral("..."));
    browseFile->setToolButtonStyle(Qt::ToolButtonIconOnly);
    browseFile->setToolTip(QStringLiteral("Clic to browse"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(feFilename, 1);
    fileRow->addWidget(browseFile);
    form->addRow(QStringLiteral("Filename : "), fileRow);
    deOutput = new QLineEdit(this);
    deOutput->setObjectName(QStringLiteral("deOutput"));
    deOutput->setPlaceholderText(QStringLiteral("Enter here or click button to browse"));
    auto* browseDir = tool("btnBrowseOutput", "folder-open", QStringLiteral("..."));
    browseDir->setToolButtonStyle(Qt::ToolButtonIconOnly);
    browseDir->setToolTip(QStringLiteral("Click to browse"));
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(deOutput, 1);
    dirRow->addWidget(browseDir);
    form->addRow(QStringLiteral("Output Directory : "), dirRow);
    chkProportional = new QCheckBox(QStringLiteral("Proportionally Resize Output (May not exactly match Size Preset!) ? "), this);
    chkProportional->setObjectName(QStringLiteral("chkProportional"));
    form->addRow(QStringLiteral("Proportional : "), chkProportional);
    cboType = new QComboBox(this);
    cboType->setObjectName(QStringLiteral("cboType"));
    // The position in this list is saved as GlyphMaker_Type and passed on as the job's Type, so
    // reordering the entries changes the meaning of stored values.
    cboType->addItems({QStringLiteral("PNG"), QStringLiteral("BMP"), QStringLiteral("JPEG")});
    form->addRow(QStringLiteral("Output Type : "), cboType);
    lay->addLayout(form);
    lay->addWidget(MakeOkCancelPanel(this));

    // Mode 0 ticks, 1 clears and 2 inverts: with 2, a ticked row gives on = false and an unticked
    // one gives true.
    auto setAll = [this](int mode) {
        for (int i = 0; i < lvSizePresets->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = lvSizePresets->topLevelItem(i);
            const bool on = mode == 0 ? true : mode == 1 ? false : it->checkState(0) != Qt::Checked;
            it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
    };
    connect(btnCheck_All, &QToolButton::clicked, this, [setAll] { setAll(0); });
    connect(btnCheck_None, &QToolButton::clicked, this, [setAll] { setAll(1); });
    connect(btnCheck_Invert, &QToolButton::clicked, this, [setAll] { setAll(2); });
    connect(browseFile, &QToolButton::clicked, this, [this] {
        const QString f = m_host.ChooseOpenFile(QStringLiteral("Filename"), kFilter, QFileInfo(feFilename->text()).path());
        if (!f.isEmpty())
            feFilename->setText(f);
    });
    connect(browseDir, &QToolButton::clicked, this, [this] {
        const QString d = m_host.ChooseFolder(QStringLiteral("Browse for output root"), deOutput->text());
        if (!d.isEmpty())
            deOutput->setText(EnsureTrailingBackslash(d));
    });
    resize(560, 460);
    // Has to come last, since it fills the tree, edits and boxes created above.
    FormCreate();
}

// Loads the presets first and the saved dialog values after them, because saved ticks can only be
// set on rows that exist. The tree is cleared at the start, so a second call rebuilds the list
// instead of doubling it.
void TfrmDLGGlyphMaker::FormCreate()
{
    const QString ini = m_host.MainIniFile();
    lvSizePresets->clear();
    for (const QString& name : ReadSizePresetTitles(ini)) {
        if (name.trimmed().isEmpty())
            continue;
        const TSizePreset p = ReadSizePreset(ini, name, 0, 0, QString());
        TSettingsFile store(ini);
        // Width and height are taken as the ini's own text, with "0" as the default, and travel as
        // text through Row into the job.
        const QString rawW = store.Ini().ReadString(QStringLiteral("SizePreset_") + name, QStringLiteral("Width"), QStringLiteral("0"));
        const QString rawH = store.Ini().ReadString(QStringLiteral("SizePreset_") + name, QStringLiteral("Height"), QStringLiteral("0"));
        // A preset with a blank folder gets one named after itself: "Small" goes to "Small/".
        // Width and height sit in columns 2 and 3, beyond the two that the tree shows, and
        // CheckedRows relies on this order.
        auto* it = new QTreeWidgetItem(lvSizePresets,
                                       {name, p.Dir.trimmed().isEmpty() ? name + QLatin1Char('/') : p.Dir, rawW, rawH});
        it->setIcon(0, QIcon::fromTheme(QStringLiteral("image-x-generic")));
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Setting a state, even unticked, is what makes Qt draw the check box; the flag alone does
        // not.
        it->setCheckState(0, Qt::Unchecked);
    }
    TSettingsFile store(ini);
    const TBigIniFile& cfg = store.Ini();
    feFilename->setText(cfg.ReadString(kDialogs, QStringLiteral("GlyphMaker_LastFilename"), QString()));
    deOutput->setText(cfg.ReadString(kDialogs, QStringLiteral("GlyphMaker_OutputDir"), QString()));
    chkProportional->setChecked(cfg.ReadBool(kDialogs, QStringLiteral("GlyphMaker_Proportional"), false));
    const int type = cfg.ReadInteger(kDialogs, QStringLiteral("GlyphMaker_Type"), 0);
    // A stored index outside the list falls back to 0, PNG: with three entries, 0 to 2 are kept,
    // while 3 or -1 becomes 0.
    cboType->setCurrentIndex(type >= 0 && type < cboType->count() ? type : 0);
    QStringList checked;
    cfg.ReadNumberedList(kChecked, checked);
    // A saved name whose preset is gone finds no row and is skipped.
    for (const QString& name : checked)
        if (QTreeWidgetItem* it = FindPresetRow(name))
            it->setCheckState(0, Qt::Checked);
}

// Compares column 0 without regard to case and returns the first match, so "small" finds "Small".
// The result is null when nothing matches, and the tree keeps ownership of the row.
QTreeWidgetItem* TfrmDLGGlyphMaker::FindPresetRow(const QString& name) const
{
    for (int i = 0; i < lvSizePresets->topLevelItemCount(); ++i)
        if (lvSizePresets->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0)
            return lvSizePresets->topLevelItem(i);
    return nullptr;
}

int TfrmDLGGlyphMaker::CheckedPresetCount() const
{
    const int n = int(CheckedRows().size());
    return n > 0 ? n : -1;
}

QList<TfrmDLGGlyphMaker::Row> TfrmDLGGlyphMaker::CheckedRows() const
{
    QList<Row> rows;
    for (int i = 0; i < lvSizePresets->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = lvSizePresets->topLevelItem(i);
        if (it->checkState(0) == Qt::Checked)
            rows.append({it->text(0), it->text(1), it->text(2), it->text(3)});
    }
    return rows;
}

// Both OK and Cancel end here through accept and reject, so the values are saved in either case,
// before the base class hides the dialog and emits its signals.
void TfrmDLGGlyphMaker::done(int result)
{
    TSettingsFile store(m_host.MainIniFile());
    TBigIniFile& cfg = store.Ini();
    cfg.WriteString(kDialogs, QStringLiteral("GlyphMaker_LastFilename"), feFilename->text());
    cfg.WriteString(kDialogs, QStringLiteral("GlyphMaker_OutputDir"), deOutput->text());
    cfg.WriteBool(kDialogs, QStringLiteral("GlyphMaker_Proportional"), chkProportional->isChecked());
    cfg.WriteInteger(kDialogs, QStringLiteral("GlyphMaker_Type"), cboType->currentIndex());
    QStringList names;
    for (const Row& r : CheckedRows())
        names << r.Name;
    // Presets are saved by name, not by row, so the ticks survive a change in preset order.
    cfg.WriteNumberedList(kChecked, names);
    store.Save();
    QDialog::done(result);
}

void ShowGlyphMaker(IHost& host, const QString& fileName)
{
    if (!IsImageFile(fileName)) {
        host.Warn(QStringLiteral("This isn't a loadable image file format!"));
        return;
    }
    TfrmDLGGlyphMaker dlg(host, host.ParentWidget());
    dlg.feFilename->setText(fileName);
    // The picture's folder is only a default: an output root remembered from an earlier run wins.
    // For "/pics/a.png" and no stored root, the root starts from "/pics".
    if (!fileName.trimmed().isEmpty() && dlg.deOutput->text().trimmed().isEmpty())
        dlg.deOutput->setText(EnsureTrailingBackslash(QFileInfo(fileName).absolutePath()));
    if (host.ExecDialog(dlg) != QDialog::Accepted)
        return;
    // The job takes copies of the widget values, since the dialog is a local that ends with this
    // function.
    TGlyphJob job;
    job.Source = dlg.feFilename->text();
    job.OutputRoot = EnsureTrailingBackslash(dlg.deOutput->text());
    job.Proportional = dlg.chkProportional->isChecked();
    job.Type = dlg.cboType->currentIndex();
    for (const TfrmDLGGlyphMaker::Row& r : dlg.CheckedRows())
        job.Presets.push_back({r.Name, r.SubFolder, r.Width, r.Height});
    // The path may have been edited in the dialog, so the file is tested here and not on entry.
    // When it is missing no job starts, but the closing status line still appears, with a count of
    // 0.
    if (!QFileInfo(job.Source).isFile()) {
        host.Warn(QStringLiteral("Source file [") + job.Source + QStringLiteral("] - Doesn't exist!"));
        host.ShowStatus(QStringLiteral("Finished Making Glyphs [0] sizes"));
        return;
    }
    host.ShowStatus(QStringLiteral("Making Glyphs..."));
    // Both closures share this object: the first fills it and the second reads it. The shared
    // pointer keeps it alive independently of this function's locals, whereas host is held by
    // reference and must outlive the job.
    auto result = std::make_shared<TGlyphResult>();
    const int total = int(job.Presets.size());
    StartGeneratorJob(
        host, QStringLiteral("Making Glyphs..."),
        [job, result, total](TGeneratorProgress& progress) {
            progress.Total = total;
            *result = RunGlyphMaker(job, progress.Stop, [&progress](int done, int) { progress.Done = done; });
        },
        [&host, result] {
            // An error does not end the report: the non-empty output statuses and the number made
            // still follow.
            if (!result->Error.isEmpty())
                host.Warn(result->Error);
            for (const TGlyphOutput& o : result->Outputs)
                if (!o.Status.isEmpty())
                    host.ShowStatus(o.Status);
            host.ShowStatus(QStringLiteral("Finished Making Glyphs [") + IntToStrThousands(result->Made) + QStringLiteral("] sizes"));
        });
}
