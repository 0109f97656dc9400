#pragma once

#include "mediainfo.h"

#include <QScrollArea>

#include <memory>

class MediaInfoTableViewCell;
class QLabel;
class QVBoxLayout;

// The gallery's table: one row per video of the list it shows (the very list of the gallery's
// lists, so a removal here is a removal there), one selected row whose player is shown.
class MediaListTableView : public QScrollArea
{
    Q_OBJECT

  public:
    MediaListTableView(const QRect& frame, std::shared_ptr<MediaInfoList> mediaList, bool isIpad,
                       QWidget* parent = nullptr);

    [[nodiscard]] int numberOfRows() const { return static_cast<int>(m_tableData->size()); }
    [[nodiscard]] int rowHeight() const { return m_isIpad ? 320 : 120; }
    [[nodiscard]] int selectedRow() const { return m_selectedRow; }
    [[nodiscard]] MediaInfoTableViewCell* cellForRow(int row) const;
    [[nodiscard]] const std::shared_ptr<MediaInfoList>& tableData() const { return m_tableData; }

    void didSelectRow(int row);
    // Deselects the selected row and hides its player; the row number is kept.
    void cleanSelectedRow();
    // The selected row's pending report hold ends.
    void cancelSelectors();
    // Takes the video's rows out of the table and its list: every row of it, since a list may
    // name a video twice.
    void removeCellById(const QString& videoId);
    // What the table says while it holds no video.
    void setEmptyText(const QString& text);
    [[nodiscard]] QString emptyText() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void renameCells();
    void updateEmptyNote();

    std::shared_ptr<MediaInfoList> m_tableData;
    bool m_isIpad;
    int m_selectedRow = -1;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<MediaInfoTableViewCell*> m_cells;
    QLabel* m_emptyNote = nullptr;
};
