#pragma once
// What crossed the line, in a few Russian words, for the line monitor: every request the
// program sends and every answer the device gives, with what a reader wants at a glance
// (the supply and clock of a status, the speed ordered, the page asked for, the version
// text), an answer too short for its decoder, and bytes that made no frame.
//
// Values come from the device's own codecs; a frame is only read as far as it reaches, so
// any bytes at all give words. QtCore only.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <utility>

namespace devlink {
struct LineEvent;
}  // namespace devlink

namespace monitor {

// A request with `code` and its data bytes: "Запрос состояния", "Установка скорости 14400".
QString requestWords(std::uint8_t code, const QByteArray& data);

// An answer with `code` and its data bytes, long enough for its decoder:
// "Состояние: Uп 220 В, 12:34:56", "Страница протокола 1", "Версия: …".
QString answerWords(std::uint8_t code, const QByteArray& data);

// The data bytes the decoder of an answer reads, as its code and data byte 0 choose it (a
// status code without its sub-code needs that one byte); 0 for a code nothing decodes.
int answerLength(std::uint8_t code, const QByteArray& data);

// An answer with fewer data bytes than its decoder reads: "Короткий ответ: 1 из 34 байт данных".
QString shortAnswerWords(std::uint8_t code, const QByteArray& data);

// Bytes that made no frame: "Байты вне кадра", and what they hold when it is plain: a frame
// whose checksum does not match, or the start of a frame cut off.
QString unframedWords(const QByteArray& bytes);

// The words for one event of the tapped line (a request sent, an answer frame taken, short
// or not, or bytes that made no frame).
QString eventWords(const devlink::LineEvent& event);

// The codes of the device's requests and answers with what they are about, for a choice of
// code: {1, "состояние, замер"}.
const QList<std::pair<int, QString>>& codeNames();

}  // namespace monitor
