/*
 * Shows a shared media list as a vertical stack of fixed-height cells inside a scroll area, with a
 * centred note that is visible only while no cell is left. This view filters each cell's events,
 * and a mouse release on a cell selects its row. That hides the previous row's player and shows
 * the new one. m_cells and m_tableData stay index-aligned. removeCellById edits both and the
 * shared list itself, then renumbers the cells' object names and rechecks the note.
 */
#include "medialisttableview.h"

#include "mediainfotableviewcell.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

MediaListTableView::MediaListTableView(const QRect& frame, std::shared_ptr<MediaInfoList> mediaList,
                                       bool isIpad, QWidget* parent)
    : QScrollArea(parent), m_tableData(mediaList ? std::move(mediaList) : std::make_shared<MediaInfoList>()),
      m_isIpad(isIpad)
{
    setObjectName(QStringLiteral("mediaTable"));
    setGeometry(frame);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_content = new QWidget;
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    for (const MediaInfoPtr& media : std::as_const(*m_tableData)) {
        auto* cell = new MediaInfoTableViewCell(media, isIpad, m_content);
        // Rows are 320 px high on a tablet and 120 px on a phone, whatever their content.
        cell->setFixedHeight(rowHeight());
        cell->installEventFilter(this);
        m_rows->addWidget(cell);
        m_cells.append(cell);
    }
    // The trailing stretch keeps a short list at the top instead of spreading its rows over the
    // viewport.
    m_rows->addStretch();
    renameCells();
    setWidget(m_content);

    // The note is a child of the scroll area, not of the scrolled content, so it stays at the top
    // while the rows scroll.
    m_emptyNote = new QLabel(QStringLiteral("No videos here yet."), this);
    m_emptyNote->setObjectName(QStringLiteral("emptyListNote"));
    m_emptyNote->setAlignment(Qt::AlignCenter);
    m_emptyNote->setWordWrap(true);
    QFont font = m_emptyNote->font();
    font.setPixelSize(isIpad ? 28 : 16);
    font.setBold(true);
    m_emptyNote->setFont(font);
    m_emptyNote->setStyleSheet(QStringLiteral("color: rgb(90, 90, 90);"));
    const int margin = isIpad ? 40 : 16;
    // Example: a phone frame 320 wide gives x 16, width 320 − 32 = 288 and height 100.
    m_emptyNote->setGeometry(margin, 0, frame.width() - 2 * margin, isIpad ? 240 : 100);
    updateEmptyNote();
}

void MediaListTableView::setEmptyText(const QString& text)
{
    m_emptyNote->setText(text);
}

QString MediaListTableView::emptyText() const
{
    // The check is relative to this view, so the text reads as empty while rows exist even when
    // the whole table is hidden.
    return m_emptyNote->isVisibleTo(this) ? m_emptyNote->text() : QString();
}

void MediaListTableView::updateEmptyNote()
{
    m_emptyNote->setVisible(m_cells.isEmpty());
    // Raising keeps the note above the viewport, which would otherwise cover it.
    m_emptyNote->raise();
}

MediaInfoTableViewCell* MediaListTableView::cellForRow(int row) const
{
    return row >= 0 && row < m_cells.size() ? m_cells[row] : nullptr;
}

void MediaListTableView::renameCells()
{
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setObjectName(QStringLiteral("mediaCell%1").arg(i));
}

bool MediaListTableView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // The scroll area watches its content as well: a release a row lets through reaches it.
        const int row = static_cast<int>(m_cells.indexOf(qobject_cast<MediaInfoTableViewCell*>(watched)));
        // The content widget is not a cell, so its cast gives null, indexOf gives −1 and the
        // release is ignored.
        if (row >= 0)
            didSelectRow(row);
    }
    return QScrollArea::eventFilter(watched, event);
}

void MediaListTableView::didSelectRow(int row)
{
    MediaInfoTableViewCell* cell = cellForRow(row);
    // Clicking the selected row again does nothing, so its player is not restarted.
    if (!cell || row == m_selectedRow)
        return;
    if (m_selectedRow >= 0)
        cleanSelectedRow();
    cell->setSelected(true);
    cell->showEmbeded();
    m_selectedRow = row;
}

void MediaListTableView::cleanSelectedRow()
{
    if (MediaInfoTableViewCell* cell = cellForRow(m_selectedRow)) {
        cell->setSelected(false);
        cell->hideEmbeded();
    }
}

void MediaListTableView::cancelSelectors()
{
    if (MediaInfoTableViewCell* cell = cellForRow(m_selectedRow))
        cell->flagTouchCancel();
}

void MediaListTableView::removeCellById(const QString& videoId)
{
    if (videoId.isNull())
        return;
    // The loop walks backwards so that removeAt never shifts an index still to be visited, which
    // keeps the cells and the data aligned.
    for (qsizetype i = m_tableData->size() - 1; i >= 0; --i) {
        if (m_tableData->at(i)->videoId != videoId)
            continue;
        const int row = static_cast<int>(i);
        // Example: with row 5 selected, removing row 2 makes the selection row 4, and removing row
        // 5 clears it to −1.
        if (row == m_selectedRow)
            m_selectedRow = -1;
        else if (row < m_selectedRow)
            --m_selectedRow;
        if (MediaInfoTableViewCell* cell = cellForRow(row)) {
            cell->hideEmbeded();
            m_rows->removeWidget(cell);
            m_cells.removeAt(row);
            cell->deleteLater();
            // Hiding takes the row off screen at once, while the deferred delete waits for the
            // event loop.
            cell->hide();
        }
        m_tableData->removeAt(i);
    }
    renameCells();
    updateEmptyNote();
}
