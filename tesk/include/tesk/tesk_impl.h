#pragma once

// The database registry: opens boxes by name in one directory, keeps the
// open ones and hands them out. It is also the engine's type registry.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "tesk/async/future.h"
#include "tesk/box/box_base.h"
#include "tesk/registry/type_registry_impl.h"

namespace tesk {

class BackendManagerInterface;
class BoxBaseImpl;
class FileSystem;

class TeskImpl : public TypeRegistryImpl {
 public:
  // Supplies the user's documents directory; registered by the platform
  // layer (the application) before initForDocuments is called.
  using DocumentsDirectoryProvider = std::function<Future<std::string>()>;

  TeskImpl();
  ~TeskImpl() override;

  // Sets the database directory for boxes opened from now on. The file
  // system defaults to the platform's own. Does not fail.
  void init(std::string path, std::shared_ptr<FileSystem> fileSystem = nullptr);
  static void setDocumentsDirectoryProvider(DocumentsDirectoryProvider provider);
  // init() with the directory the provider yields. Throws TeskError "No
  // documents directory provider has been registered." without one; the
  // future fails with the provider's own error.
  Future<void> initForDocuments();

  // Opens the box `name` (case does not matter) in the database directory,
  // creating its file if there is none, or yields it when it is open
  // already. The future fails with:
  // - TeskError "You need to initialize Tesk or provide a path to store the
  //   box." before init();
  // - BoxLockedError (a TeskError) when the box's lock file is held, by
  //   another process or another registry of this one;
  // - TeskError for a frame whose checksum holds but whose value cannot be
  //   read ("Cannot read, unknown typeId: ..." and the like), and
  //   FormatError for malformed text in one; a frame that fails its
  //   checksum is no error: the file is cut there (damage.h);
  // - the file system's error (std::system_error) when the directory or a
  //   file cannot be made, read or written.
  // After a failure the half-opened box has closed and released its lock
  // by the time the future fails, so it may be opened again at once.
  Future<std::shared_ptr<BoxBase>> openBox(std::string name);
  // The open box of that name. Throws TeskError "Box not found. Did you
  // forget to call Tesk.openBox()?" when it is not open.
  std::shared_ptr<BoxBase> box(const std::string& name) const;
  bool isBoxOpen(const std::string& name) const;
  std::shared_ptr<BoxBase> getBoxWithoutCheckInternal(const std::string& name) const;
  void unregisterBox(const std::string& name);
  // Forgets the name only while it still stands for `box`: a box closed
  // late must not take away a newer box of the same name.
  void unregisterBox(const std::string& name, const BoxBase* box);

  const std::optional<std::string>& homePath() const { return homePath_; }

  static std::string lowerCase(std::string name);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::optional<std::string> homePath_;
};

// The single registry of the process, made at first use.
TeskImpl& Tesk();

}  // namespace tesk
