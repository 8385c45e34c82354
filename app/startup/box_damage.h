#pragma once

// Damage the user decides about. Opening a box cuts its file at the first
// bad frame. A torn last append, the trace of a crash while writing, is
// cut without a word; but when good frames follow the bad one, or when
// the cut would leave nothing of a file that held something, the cut would
// take away data the user has seen. Before the box is opened its file is
// looked at, read only, and such damage stops the start-up so that the
// user can choose: recover what can be read (also after the damage), open
// with what is before the damage, or quit.

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "tesk/async/future.h"

namespace todo {

// What opening the box file would cut away.
struct BoxDamage {
  // The whole file and the offset of its first bad frame, in bytes.
  std::int64_t fileSize = 0;
  std::int64_t cutAt = 0;
};

// The damage opening `boxFile` would cut away without asking; nothing when
// the file is sound, missing, unreadable, only torn at its end, or holds a
// frame that cannot be decoded (opening then fails and says so itself).
// Only reads the file.
std::optional<BoxDamage> damageToAskAbout(const QString& boxFile);

// Raised by refuseSilentDamage: the box was not opened.
class BoxDamageFound : public std::runtime_error {
 public:
  explicit BoxDamageFound(const BoxDamage& damage)
      : std::runtime_error("the box file is damaged"),
        damage_(damage) {}
  const BoxDamage& damage() const { return damage_; }

 private:
  BoxDamage damage_;
};

// Completes when opening `boxFile` would lose nothing the user has not
// been asked about; fails with BoxDamageFound otherwise.
tesk::Future<void> refuseSilentDamage(const QString& boxFile);

// Tells the user what `damage` in `boxFile` means and what each choice
// does, in plain words.
QString describeBoxDamage(const BoxDamage& damage, const QString& boxFile);

// The newest side file of damaged bytes that opening kept beside
// `boxFile`; empty when there is none.
QString newestDamagedSideFile(const QString& boxFile);

}  // namespace todo
