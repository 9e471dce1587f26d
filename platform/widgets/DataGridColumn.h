#pragma once
#include <QColor>
#include <QString>
#include <QStringList>

class DataGrid;
class Field;

// One column of a DataGrid, shown for one field of the grid's dataset.
// Title, alignment and display format follow the field until set here.
// Setters return the column so a form can write its set-up in one statement:
//   grid->column("Money").setFooter(DataGridColumn::FooterSum).setColor(DataGrid::MoneyGreen);
class DataGridColumn {
public:
    enum Footer { NoFooter, FooterSum, FooterCount, FooterAvg, FooterText };
    enum SortMarker { NotSorted, Ascending, Descending };

    QString fieldName() const { return m_fieldName; }
    Field *field() const;   // nullptr while the dataset has no such field
    int index() const;      // position in the grid's design order
    int section() const { return m_section; }   // the field's column in the grid's model

    QString title() const;
    DataGridColumn &setTitle(const QString &title);

    int width() const;
    DataGridColumn &setWidth(int width);

    bool isVisible() const;
    DataGridColumn &setVisible(bool visible);

    Qt::Alignment alignment() const;
    DataGridColumn &setAlignment(Qt::Alignment alignment);

    QString displayFormat() const;   // the column's own, else the field's
    bool hasOwnDisplayFormat() const { return !m_displayFormat.isEmpty(); }
    DataGridColumn &setDisplayFormat(const QString &format);

    // Background of the cells; invalid = the grid's default.
    QColor color() const { return m_color; }
    DataGridColumn &setColor(const QColor &color);

    Footer footer() const { return m_footer; }
    QString footerText() const { return m_footerText; }   // the fixed text of FooterText
    DataGridColumn &setFooter(Footer kind, const QString &text = {});
    QColor footerColor() const { return m_footerColor; }
    DataGridColumn &setFooterColor(const QColor &color);

    bool isReadOnly() const;   // set here, or the field is read-only
    DataGridColumn &setReadOnly(bool readOnly);

    // Shown and edited as a check box; on by default for Boolean fields.
    bool isCheckBox() const { return m_checkBox; }
    DataGridColumn &setCheckBox(bool on);

    // Values offered by the cell editor's drop-down; typing other text stays allowed.
    QStringList pickList() const { return m_pickList; }
    DataGridColumn &setPickList(const QStringList &items);

    int tag() const { return m_tag; }
    DataGridColumn &setTag(int tag);

    SortMarker sortMarker() const { return m_sortMarker; }

private:
    friend class DataGrid;
    friend class DataGridDelegate;
    DataGridColumn(DataGrid *grid, const QString &fieldName, int section);
    void changed();

    DataGrid *m_grid;
    QString m_fieldName;
    int m_section;   // model column of the field
    QString m_title;
    bool m_titleSet = false;
    Qt::Alignment m_alignment;
    bool m_alignmentSet = false;
    QString m_displayFormat;
    QColor m_color;
    Footer m_footer = NoFooter;
    QString m_footerText;
    QColor m_footerColor;
    bool m_readOnly = false;
    bool m_checkBox = false;
    QStringList m_pickList;
    int m_tag = 0;
    int m_width = 0;   // kept while hidden, when the header reports 0
    SortMarker m_sortMarker = NotSorted;
};
