/*
 * Shows the stored settings in a form and writes them back when the user agrees. The constructor
 * fills the fields from db::programSetting() and the theme functions, so each opening starts from
 * what is stored. Nothing is written while the user edits: OK runs save(), which stores the values
 * and then applies the theme and the grid font, while Cancel just rejects the dialog.
 */
#include "shell/w_settings.h"

#include "platform/db/program_settings.h"
#include "platform/runtime/runtime.h"
#include "shell/theme.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

VT_REGISTER_WINDOW(w_settings);

namespace {
// The theme and font keys are only written here; the constructor gets those two values through
// theme::saved() and theme::gridFont().
const QString kHistoryKey = QStringLiteral("history/enabled");
const QString kOracleLibraryKey = QStringLiteral("oracle/client_library");
const QString kAliasKey = QStringLiteral("logon/tns_alias");
const QString kThemeKey = QStringLiteral("appearance/theme");
const QString kGridFontKey = QStringLiteral("grid/font");
}  // namespace

w_settings::w_settings(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("w_settings"));
    setWindowTitle(tr("Settings"));

    ddlb_theme = new QComboBox(this);
    ddlb_theme->setObjectName(QStringLiteral("ddlb_theme"));
    // Paired by position with theme::names(), so both must keep the same order. The name travels
    // as the item's data, which save() stores, so a translated text never reaches the settings. A
    // name beyond the third would get an empty text, not an out-of-range read.
    const QStringList themeTexts { tr("The desktop's"), tr("Light"), tr("Dark") };
    for (int i = 0; i < theme::names().size(); ++i)
        ddlb_theme->addItem(themeTexts.value(i), theme::names()[i]);
    // A saved name that is not in the list gives -1, which becomes 0 and selects the first theme.
    ddlb_theme->setCurrentIndex(qMax(0, int(theme::names().indexOf(theme::saved()))));

    const QFont gridFont = theme::gridFont();
    ddlb_gridfont = new QFontComboBox(this);
    ddlb_gridfont->setObjectName(QStringLiteral("ddlb_gridfont"));
    ddlb_gridfont->setCurrentFont(gridFont);
    em_gridsize = new QSpinBox(this);
    em_gridsize->setObjectName(QStringLiteral("em_gridsize"));
    em_gridsize->setRange(6, 48);
    em_gridsize->setSuffix(tr(" pt"));
    // The box holds whole points from 6 to 48: a font of 10.5 pt shows as 11, and one sized in
    // pixels, whose point size is -1, shows as 6. OK stores the number shown, even if the user
    // never touched it.
    em_gridsize->setValue(qRound(gridFont.pointSizeF()));
    em_gridsize->setAccessibleName(tr("Grid font size"));

    cbx_history = new QCheckBox(tr("&Keep every statement run in the statement history"), this);
    cbx_history->setObjectName(QStringLiteral("cbx_history"));
    cbx_history->setChecked(db::programSetting(kHistoryKey, true).toBool());

    sle_oracle_library = new QLineEdit(db::programSetting(kOracleLibraryKey).toString(), this);
    sle_oracle_library->setObjectName(QStringLiteral("sle_oracle_library"));
    sle_oracle_library->setPlaceholderText(tr("libclntsh.so from the library path or ORACLE_HOME"));
    cb_browse = new QPushButton(tr("&Browse..."), this);
    cb_browse->setObjectName(QStringLiteral("cb_browse"));
    // A dialog's push buttons are auto-default, so with the focus here Enter would open the file
    // dialog instead of pressing OK.
    cb_browse->setAutoDefault(false);
    connect(cb_browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, tr("Oracle Client Library"), sle_oracle_library->text(),
            tr("Libraries (*.so *.so.* *.dylib *.dll);;All files (*)"), nullptr, QFileDialog::DontUseNativeDialog);
        // A cancelled file dialog returns an empty name, and the path already entered stays.
        if (!file.isEmpty())
            sle_oracle_library->setText(file);
    });
    sle_tns_alias = new QLineEdit(db::programSetting(kAliasKey, QStringLiteral("ORCL")).toString(), this);
    sle_tns_alias->setObjectName(QStringLiteral("sle_tns_alias"));

    auto* form = new QFormLayout;
    form->addRow(tr("&Theme:"), ddlb_theme);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(ddlb_gridfont, 1);
    fontRow->addWidget(em_gridsize);
    form->addRow(tr("&Grid font:"), fontRow);
    // For a row that holds a layout the form sets no buddy itself, so without this the label's Alt
    // key would lead nowhere.
    qobject_cast<QLabel*>(form->labelForField(fontRow))->setBuddy(ddlb_gridfont);
    form->addRow(QString(), cbx_history);
    auto* libraryRow = new QHBoxLayout;
    libraryRow->addWidget(sle_oracle_library, 1);
    libraryRow->addWidget(cb_browse);
    form->addRow(tr("Oracle &client library:"), libraryRow);
    qobject_cast<QLabel*>(form->labelForField(libraryRow))->setBuddy(sle_oracle_library);
    form->addRow(tr("&Fallback alias (@TNS:):"), sle_tns_alias);

    auto* buttons = new QDialogButtonBox(this);
    cb_ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    cb_ok->setObjectName(QStringLiteral("cb_ok"));
    cb_ok->setDefault(true);
    cb_cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    cb_cancel->setObjectName(QStringLiteral("cb_cancel"));
    // Saving comes before accept(), so the new values are stored and applied by the time the
    // dialog reports its result.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        save();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    ddlb_theme->setFocus();
}

void w_settings::save()
{
    QSettings settings(db::programSettingsPath(), QSettings::IniFormat);
    const QString chosenTheme = ddlb_theme->currentData().toString();
    settings.setValue(kThemeKey, chosenTheme);
    // The combo box supplies the family and the spin box the size; the same font is stored as text
    // and applied below.
    QFont font = ddlb_gridfont->currentFont();
    font.setPointSize(em_gridsize->value());
    settings.setValue(kGridFontKey, font.toString());
    settings.setValue(kHistoryKey, cbx_history->isChecked());
    // An emptied field goes back to the program's own search, not to an empty name.
    if (sle_oracle_library->text().trimmed().isEmpty())
        settings.remove(kOracleLibraryKey);
    else
        settings.setValue(kOracleLibraryKey, sle_oracle_library->text().trimmed());
    // With the key removed, the next opening shows ORCL again, the default the constructor passes.
    if (sle_tns_alias->text().trimmed().isEmpty())
        settings.remove(kAliasKey);
    else
        settings.setValue(kAliasKey, sle_tns_alias->text().trimmed());
    // Writes the file now instead of when settings goes out of scope, so the stored values are in
    // place before the theme and font change.
    settings.sync();
    theme::apply(chosenTheme);
    theme::applyGridFont(font);
}
