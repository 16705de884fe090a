#pragma once

#include <QWidget>

class PrompterCircleButton;
class PrompterPill;
class PrompterStore;
class PrompterWindowController;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class ScriptReader;
class ThinSlider;

namespace platform {
class Defaults;
}

// The teleprompter tab: a reader that scrolls the script through a fixed box, and an editor for
// the script. Both readers (this and the floating one) drive the one shared position.
class PrompterView : public QWidget {
    Q_OBJECT
public:
    PrompterView(platform::Defaults& defaults, PrompterStore& store, PrompterWindowController& window,
        QWidget* parent = nullptr);

    static constexpr int kBoxHeight = 124;

    bool editing() const;
    bool floating() const { return m_floating; }
    ScriptReader* reader() const { return m_reader; }

private:
    void loadSettings();
    void refresh();
    void toggleFloating();
    QString script() const;
    double speed() const;
    double fontSize() const;

    platform::Defaults& m_defaults;
    PrompterStore& m_store;
    PrompterWindowController& m_window;
    bool m_floating = false;

    QStackedWidget* m_modes;
    QStackedWidget* m_box;
    QLabel* m_placeholder;
    ScriptReader* m_reader;
    PrompterCircleButton* m_edit;
    PrompterCircleButton* m_play;
    PrompterCircleButton* m_restart;
    ThinSlider* m_speed;
    ThinSlider* m_size;
    PrompterCircleButton* m_underCamera;

    QPlainTextEdit* m_editor;
    QLabel* m_editorHint;
    QLabel* m_footer;
    PrompterPill* m_underCameraPill;
    PrompterPill* m_done;
};
