#pragma once

#include <QWidget>
#include <memory>

class AudioViewModel;
class LyricsService;
class QPushButton;
class QScrollArea;
class QLabel;
class ThinProgressBar;
class SyncedLyricsView;
namespace platform {
class Defaults;
}

// The wide card shown in place of the home tab's tools while lyrics are expanded: the track on
// the left, its lyrics (or the lyrics opt-in) on the right.
class NowPlayingExpandedView : public QWidget {
    Q_OBJECT
public:
    explicit NowPlayingExpandedView(QWidget* parent = nullptr);
    // With its own view model, lyrics service and settings (tests); takes the view model.
    NowPlayingExpandedView(std::unique_ptr<AudioViewModel> player, LyricsService& lyrics, platform::Defaults& defaults,
        QWidget* parent = nullptr);
    ~NowPlayingExpandedView() override;

    QSize sizeHint() const override { return { 480, 178 }; }
    bool lyricsEnabled() const;
    void setLyricsEnabled(bool on);
    // The text shown in the lyrics column when it shows a message, else empty.
    QString message() const;
    SyncedLyricsView* syncedLyrics() const { return m_synced; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool active() const;
    void lookUp();
    void rebuild();
    void layoutChildren();
    QRectF content() const;
    QRectF songColumn() const;
    QRectF lyricsColumn() const;
    QRectF artworkRect() const;

    std::unique_ptr<AudioViewModel> m_player;
    LyricsService& m_lyrics;
    platform::Defaults& m_defaults;
    bool m_watching = false;
    ThinProgressBar* m_progress;
    SyncedLyricsView* m_synced;
    QScrollArea* m_plain;
    QLabel* m_plainText;
    QPushButton* m_turnOn;
    QPushButton* m_turnOff;
};
