#pragma once

#include "app/Tool.h"

#include <QWidget>
#include <memory>

class AudioViewModel;
class AudioSymbolButton;
class PlaybackProgressBar;
class PlayerEqualizer;

// The audio tool: "audio_tool", "Audio Controls", showing a fresh AudioView.
namespace AudioTool {
AnyTool tool();
}

// The now-playing card: cover, headline, byline or note, progress with drag to seek, transport
// buttons, the equaliser and the button that opens the lyrics view. Watches the now-playing
// service while it is on screen.
class AudioView : public QWidget {
    Q_OBJECT
public:
    explicit AudioView(QWidget* parent = nullptr);
    // Over a given view model (tests); the view takes ownership.
    explicit AudioView(std::unique_ptr<AudioViewModel> viewModel, QWidget* parent = nullptr);
    ~AudioView() override;

    QSize sizeHint() const override { return { 360, 124 }; }
    AudioViewModel& viewModel() const { return *m_viewModel; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refresh();
    void layoutChildren();
    QRectF coverRect() const;
    QRectF textColumn() const;

    std::unique_ptr<AudioViewModel> m_viewModel;
    bool m_watching = false;
    AudioSymbolButton* m_lyrics;
    AudioSymbolButton* m_previous;
    AudioSymbolButton* m_playPause;
    AudioSymbolButton* m_next;
    PlayerEqualizer* m_equalizer;
    PlaybackProgressBar* m_progress;
};
