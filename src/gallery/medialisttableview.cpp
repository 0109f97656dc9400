#include "medialisttableview.h"

#include "mediainfotableviewcell.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

MediaListTableView::MediaListTableView(const QRect& frame, std::shared_ptr<MediaInfoList> mediaList, bool isIpad,
                                       QWidget* parent)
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
        cell->setFixedHeight(rowHeight());
        cell->installEventFilter(this);
        m_rows->addWidget(cell);
        m_cells.append(cell);
    }
    m_rows->addStretch();
    renameCells();
    setWidget(m_content);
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
        // Not only cells are watched here: the scroll area also filters its content widget, so
        // the object is compared as it is and never cast to a cell it may not be.
        for (int row = 0; row < m_cells.size(); ++row) {
            if (static_cast<QObject*>(m_cells[row]) == watched) {
                didSelectRow(row);
                break;
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void MediaListTableView::didSelectRow(int row)
{
    MediaInfoTableViewCell* cell = cellForRow(row);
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
    for (qsizetype i = m_tableData->size() - 1; i >= 0; --i) {
        if (m_tableData->at(i)->videoId != videoId)
            continue;
        const int row = static_cast<int>(i);
        if (row == m_selectedRow)
            m_selectedRow = -1;
        else if (row < m_selectedRow)
            --m_selectedRow;
        if (MediaInfoTableViewCell* cell = cellForRow(row)) {
            cell->hideEmbeded();
            m_rows->removeWidget(cell);
            m_cells.removeAt(row);
            cell->deleteLater();
            cell->hide();
        }
        m_tableData->removeAt(i);
    }
    renameCells();
}
