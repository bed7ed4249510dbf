#pragma once
// A drop-down of column names that fills itself from its column list (the ue_populate event):
// the relation window's ddlb_1 and ddlb_2.
#include <QComboBox>
#include <QPointer>

namespace grid {
class DataWindow;
}

class column_dropdown : public QComboBox {
    Q_OBJECT
public:
    column_dropdown(QWidget* parent, const char* name);
    // The grid whose es_name column the drop-down lists.
    void setSource(grid::DataWindow* source) { m_source = source; }

    // Adds each row's es_name of the source, first to last, as an item.
    Q_INVOKABLE void ue_populate();
    // Makes current the first item whose text equals text; nothing changes when none does.
    void selectText(const QString& text);

private:
    QPointer<grid::DataWindow> m_source;
};
