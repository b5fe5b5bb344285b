#pragma once
// TFMoviePlayer is the contents viewer for audio and video files: it plays
// the focused file on the desktop's media framework and, for MP3 files,
// shows the ID3v1 tag in the editor pnlMP3, whose Save writes it back.
//
// When playback reaches the end the player lets the file go, so focusing the
// same file again plays it from the start. A tag is saved on a worker (it
// copies the whole file); the player releases the file first and starts it
// again afterwards.
//
// Threading: UI thread only.

#include "contents/MP3Info.h"
#include "contents/UContentsView.h"

#include <QPointer>

class Job;
class QAudioOutput;
class QComboBox;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QScrollArea;
class QSlider;
class QToolButton;
class TVideoPicture;

class TFMoviePlayer : public TContentsView {
  Q_OBJECT

public:
  explicit TFMoviePlayer(QWidget* parent = nullptr);
  ~TFMoviePlayer() override;

  bool LoadFile(const QString& path) override;
  void Save() override;
  bool CanSave() const override;

  QWidget* pnlMP3 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QWidget* pnlWMP = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* SaNumEdit1 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QToolButton* PlayButton = nullptr;
  QToolButton* StopButton = nullptr;

  QMediaPlayer* Player() const { return FPlayer; }
  TVideoPicture* VideoPicture() const { return FVideo; }

Q_SIGNALS:
  // A Save has ended; saved is false when it warned.
  void SaveFinished(bool saved);

private:
  void BuildTagEditor();
  void BuildPlayerPanel();
  void ReadSettings();
  void ShowTag();
  void Play(const QString& path);
  void Release();
  void FinishSave(const TMP3Info& info);
  void UpdatePosition();

  QMediaPlayer* FPlayer = nullptr;
  QAudioOutput* FAudio = nullptr;
  TVideoPicture* FVideo = nullptr;
  QSlider* FPosition = nullptr;
  QLabel* FTime = nullptr;
  Job* FSaveJob = nullptr;
  TMP3Info MP3Info1;
  QString FCurrentFile;
  // The file the tag editor shows; kept when playback ends.
  QString FTagFile;
  bool FLoaded = false;
};
