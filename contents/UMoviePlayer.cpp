/*
 * Plays a sound or video file and, for an MP3, shows its tag in a form that can be saved. LoadFile
 * fills the form, then Play hands the file to the media player; stopping or reaching the end goes
 * through Release, which empties the player. FCurrentFile names the file being played and is
 * cleared by Release, while FTagFile keeps naming the MP3 in the form. Save empties the player and
 * writes the tag in a job, and FinishSave takes the result and resumes playing.
 */
#include "contents/UMoviePlayer.h"

#include "contents/SettingColor.h"
#include "contents/VideoPicture.h"
#include "core/Useful_R.h"
#include "platform/FileExtension.h"
#include "platform/FileName.h"
#include "platform/Job.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"

#include <QAudioOutput>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

constexpr int NoTrack = 255;
constexpr int DefaultGenre = 12;
constexpr int TagPanelHeight = 160;
constexpr int AudioPanelWidth = 300;

// stat follows symbolic links, so a link to a regular file passes; a directory, FIFO or missing
// path does not.
bool IsRegularFile(const QString& path) {
  struct stat info {};
  return !path.isEmpty() && ::stat(FileName::Encode(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Truncates to whole seconds and has no hours: 125999 ms gives "2:05" and one hour "60:00".
QString TimeText(qint64 ms) {
  const qint64 s = ms / 1000;
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TFMoviePlayer::TFMoviePlayer(QWidget* parent) : TContentsView(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildTagEditor();
  layout->addWidget(pnlMP3);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  // The scroll box centres a player smaller than itself and scrolls a
  // larger one.
  ScrollBox1->setAlignment(Qt::AlignCenter);
  ScrollBox1->setWidgetResizable(false);
  layout->addWidget(ScrollBox1, 1);
  BuildPlayerPanel();
  ScrollBox1->setWidget(pnlWMP);

  FSaveJob = new Job(QStringLiteral("MP3 tag"), this);
  ReadSettings();
}

TFMoviePlayer::~TFMoviePlayer() {
  // The save job finishes before the player it hands back to goes.
  delete FSaveJob;
  FPlayer->stop();
}

void TFMoviePlayer::BuildTagEditor() {
  pnlMP3 = new QWidget(this);
  pnlMP3->setFixedHeight(TagPanelHeight);
  pnlMP3->hide();
  auto* outer = new QVBoxLayout(pnlMP3);
  outer->setContentsMargins(2, 2, 2, 2);
  auto* inner = new QFrame(pnlMP3);
  inner->setFrameShape(QFrame::StyledPanel);
  inner->setBackgroundRole(QPalette::Base);
  inner->setAutoFillBackground(true);
  outer->addWidget(inner);

  auto* grid = new QGridLayout(inner);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(1);
  grid->setHorizontalSpacing(0);
  // The edits start where "アーティスト:" ends, plus a small gap.
  grid->setColumnMinimumWidth(
      0, fontMetrics().horizontalAdvance(QStringLiteral("アーティスト:")) + 12 - grid->contentsMargins().left());

  auto edit = [inner](int limit) {
    auto* field = new QLineEdit(inner);
    field->setMaxLength(limit);
    return field;
  };
  Edit1 = edit(30);
  Edit2 = edit(30);
  Edit3 = edit(30);
  SaNumEdit1 = edit(3);
  // The validator lets 255 to 999 through; Save refuses those.
  SaNumEdit1->setValidator(new QIntValidator(0, 999, SaNumEdit1));
  SaNumEdit1->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
  Edit4 = edit(4);
  Edit4->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
  ComboBox1 = new QComboBox(inner);
  // The list position serves as the genre ID in ShowTag and Save, so the items must keep this
  // order.
  ComboBox1->addItems(TMP3Info::Genres());
  ComboBox1->setMaxVisibleItems(20);
  Edit5 = edit(30);

  auto label = [inner](const char* text, QWidget* buddy) {
    auto* caption = new QLabel(QString::fromUtf8(text), inner);
    caption->setBuddy(buddy);
    return caption;
  };
  grid->addWidget(label("タイトル名:", Edit1), 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(label("アーティスト:", Edit2), 1, 0);
  grid->addWidget(Edit2, 1, 1);
  grid->addWidget(label("アルバム名:", Edit3), 2, 0);
  grid->addWidget(Edit3, 2, 1);
  grid->addWidget(label("トラックNo:", SaNumEdit1), 3, 0);
  auto* numbers = new QHBoxLayout;
  numbers->setSpacing(0);
  numbers->addWidget(SaNumEdit1);
  numbers->addSpacing(16);
  numbers->addWidget(label("年号:", Edit4));
  numbers->addSpacing(4);
  numbers->addWidget(Edit4);
  numbers->addStretch(1);
  grid->addLayout(numbers, 3, 1);
  grid->addWidget(label("ジャンル:", ComboBox1), 4, 0);
  grid->addWidget(ComboBox1, 4, 1, Qt::AlignLeft);
  grid->addWidget(label("コメント:", Edit5), 5, 0);
  grid->addWidget(Edit5, 5, 1);
  grid->setColumnStretch(1, 1);
}

void TFMoviePlayer::BuildPlayerPanel() {
  pnlWMP = new QWidget;
  auto* column = new QVBoxLayout(pnlWMP);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // Holds the panel at its size hint, so it grows and shrinks as the video picture appears and
  // goes.
  column->setSizeConstraint(QLayout::SetFixedSize);
  FVideo = new TVideoPicture(pnlWMP);
  FVideo->hide();
  column->addWidget(FVideo, 0, Qt::AlignHCenter);

  auto* controls = new QHBoxLayout;
  PlayButton = new QToolButton(pnlWMP);
  PlayButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  PlayButton->setToolTip(QStringLiteral("再生 / 一時停止"));
  StopButton = new QToolButton(pnlWMP);
  StopButton->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  StopButton->setToolTip(QStringLiteral("停止"));
  FPosition = new QSlider(Qt::Horizontal, pnlWMP);
  FPosition->setMinimumWidth(AudioPanelWidth - 140);
  FTime = new QLabel(TimeText(0), pnlWMP);
  controls->addWidget(PlayButton);
  controls->addWidget(StopButton);
  controls->addWidget(FPosition, 1);
  controls->addWidget(FTime);
  column->addLayout(controls);
  for (QWidget* w :
       {static_cast<QWidget*>(PlayButton), static_cast<QWidget*>(StopButton), static_cast<QWidget*>(FPosition)})
    w->setFocusPolicy(Qt::NoFocus);

  FPlayer = new QMediaPlayer(this);
  // Always an audio output: without one the framework never gets past the
  // first buffer, and without a sound device it still runs to the end.
  FAudio = new QAudioOutput(this);
  FPlayer->setAudioOutput(FAudio);
  FPlayer->setVideoSink(FVideo->VideoSink());

  // Pauses while playing, resumes while paused, and loads afresh when Release has emptied the
  // source. FCurrentFile is then empty too, so an MP3 restarts from FTagFile.
  connect(PlayButton, &QToolButton::clicked, this, [this] {
    if (FPlayer->playbackState() == QMediaPlayer::PlayingState) {
      FPlayer->pause();
    } else if (FPlayer->source().isEmpty()) {
      if (!FTagFile.isEmpty() || !FCurrentFile.isEmpty())
        Play(FCurrentFile.isEmpty() ? FTagFile : FCurrentFile);
    } else {
      FPlayer->play();
    }
  });
  connect(StopButton, &QToolButton::clicked, this, &TFMoviePlayer::Release);
  // Release changes the status again, but not to EndOfMedia, so this does not recurse.
  connect(FPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia)
      Release();
  });
  connect(FPlayer, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
    PlayButton->setIcon(
        style()->standardIcon(state == QMediaPlayer::PlayingState ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  });
  connect(FPlayer, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
    // The slider counts tenths of a second: 180000 ms gives a range of 0 to 1800.
    FPosition->setRange(0, static_cast<int>(duration / 100));
    UpdatePosition();
  });
  connect(FPlayer, &QMediaPlayer::positionChanged, this, &TFMoviePlayer::UpdatePosition);
  // sliderMoved comes only from the user's drag, so the setValue in UpdatePosition does not seek.
  connect(FPosition, &QSlider::sliderMoved, this, [this](int value) { FPlayer->setPosition(qint64(value) * 100); });
  connect(FPlayer, &QMediaPlayer::hasVideoChanged, this, [this](bool video) {
    if (!video)
      FVideo->Clear();
  });
  // A file the framework cannot decode leaves an empty player.
  connect(FPlayer, &QMediaPlayer::errorOccurred, FVideo, &TVideoPicture::Clear);
}

void TFMoviePlayer::ReadSettings() {
  const ProfileFile ini(GetIniPath());
  const QColor background = ReadSettingColor(ini, QStringLiteral("MoviePlayer.Custom"), QStringLiteral("Background"),
                                             palette().color(QPalette::Base));
  QPalette colours = ScrollBox1->palette();
  colours.setColor(QPalette::Window, background);
  ScrollBox1->setPalette(colours);
  ScrollBox1->setBackgroundRole(QPalette::Window);
  ScrollBox1->viewport()->setPalette(colours);
  ScrollBox1->viewport()->setAutoFillBackground(true);
}

void TFMoviePlayer::UpdatePosition() {
  const qint64 at = FPlayer->position();
  // While the user holds the handle, playback must not pull it away; the time text goes on.
  if (!FPosition->isSliderDown())
    FPosition->setValue(static_cast<int>(at / 100));
  // At 5 s of a 200 s file this reads "0:05/3:20"; with no known duration, just the position.
  FTime->setText(FPlayer->duration() > 0 ? TimeText(at) + QLatin1Char('/') + TimeText(FPlayer->duration())
                                         : TimeText(at));
}

void TFMoviePlayer::Play(const QString& path) {
  FCurrentFile = path;
  FPlayer->setSource(QUrl::fromEncoded(FileName::FileUrl(path)));
  FPlayer->play();
}

// FTagFile and FLoaded are left alone, so a stopped MP3 keeps its form and can still be saved.
// LoadFile must call this before it sets FCurrentFile, which is cleared here.
void TFMoviePlayer::Release() {
  FPlayer->stop();
  FPlayer->setSource(QUrl());
  FVideo->Clear();
  // Focusing this file again starts it from the beginning.
  FCurrentFile.clear();
  UpdatePosition();
}

void TFMoviePlayer::ShowTag() {
  Edit1->setText(MP3Info1.Title);
  Edit2->setText(MP3Info1.Artist);
  Edit3->setText(MP3Info1.Album);
  Edit4->setText(MP3Info1.Year);
  Edit5->setText(MP3Info1.Comment);
  if (MP3Info1.Valid()) {
    // Track 255 appears as an empty field, which Save turns back into 255.
    SaNumEdit1->setText(MP3Info1.TrackNo == NoTrack ? QString() : QString::number(MP3Info1.TrackNo));
    // A genre ID past the end of the list falls back to DefaultGenre, and saving then writes that.
    ComboBox1->setCurrentIndex(MP3Info1.GenreID < ComboBox1->count() ? MP3Info1.GenreID : DefaultGenre);
  } else {
    SaNumEdit1->clear();
    ComboBox1->setCurrentIndex(-1);
  }
}

// Asking for the file already current leaves playback as it is and returns the earlier result.
bool TFMoviePlayer::LoadFile(const QString& path) {
  if (!path.isEmpty() && path == FCurrentFile)
    return FLoaded;
  Release();
  FCurrentFile = path;
  FTagFile.clear();
  FLoaded = false;
  if (path.isEmpty() || !FPlayer->isAvailable()) {
    pnlMP3->hide();
    return false;
  }
  if (LowerExtension(path) == QLatin1String(".mp3")) {
    MP3Info1.SetFilename(path);
    ShowTag();
    FTagFile = path;
    pnlMP3->show();
  } else {
    pnlMP3->hide();
  }
  if (!IsRegularFile(path))
    return false;
  Play(path);
  FLoaded = true;
  return true;
}

bool TFMoviePlayer::CanSave() const { return FLoaded && !FTagFile.isEmpty(); }

void TFMoviePlayer::Save() {
  // A save that cannot start still goes through FinishSave, with a default info, so that
  // SaveFinished is emitted.
  if (FTagFile.isEmpty() || MP3Info1.Filename() != FTagFile || FSaveJob->IsRunning()) {
    FinishSave(TMP3Info());
    return;
  }
  int track = NoTrack;
  if (!SaNumEdit1->text().isEmpty()) {
    bool number = false;
    track = SaNumEdit1->text().toInt(&number);
    if (!number)
      track = NoTrack;
    // 254 passes and 255 is refused, as it stands for no track. Text that is not a number was set
    // to 255 and is refused too; an empty field skips this test.
    if (track > NoTrack - 1) {
      Prompt::ShowWarning(QStringLiteral("トラックNoは0～254で指定して下さい。"), this);
      return;
    }
  }
  // The player lets the file go while its copy replaces it.
  FPlayer->stop();
  // Not done through Release, which would clear FCurrentFile; FinishSave needs it to tell whether
  // the user has moved to another file.
  FPlayer->setSource(QUrl());
  // The edits go into a copy, so MP3Info1 keeps its old values until the save succeeds.
  TMP3Info info = MP3Info1;
  info.Title = Edit1->text();
  info.Artist = Edit2->text();
  info.Album = Edit3->text();
  info.Year = Edit4->text();
  info.Comment = Edit5->text();
  info.GenreID = ComboBox1->currentIndex() < 0 ? DefaultGenre : ComboBox1->currentIndex();
  info.TrackNo = track;
  // The job changes only its own copy of info. The copy for FinishSave is taken after Save, so it
  // carries the outcome that Saved reports.
  FSaveJob->Start([this, info](const Job::Context& context) mutable {
    info.Save();
    context.Post([this, info] { FinishSave(info); });
  });
}

// Another file may have been chosen while the job ran, so after success playing resumes only if
// FTagFile still names the saved file.
void TFMoviePlayer::FinishSave(const TMP3Info& info) {
  if (info.Saved()) {
    MP3Info1 = info;
    if (FTagFile == info.Filename())
      Play(FTagFile);
  } else {
    // After a failure playing resumes only if the player is still empty and the MP3 still current.
    // If Stop was pressed before saving, FCurrentFile is empty and the player stays silent.
    if (!FTagFile.isEmpty() && FPlayer->source().isEmpty() && FCurrentFile == FTagFile)
      Play(FTagFile);
    Prompt::ShowWarning(QStringLiteral("MP3タグの保存に失敗しました。\r\nファイルが使用中の可能性があります。"), this);
  }
  Q_EMIT SaveFinished(info.Saved());
}
