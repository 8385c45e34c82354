#include "tesk/tesk_impl.h"

#include <cctype>

#include "backend/vm/backend_manager.h"
#include "box/box_base_impl.h"
#include "box/compaction_strategy.h"
#include "box/key_comparator.h"
#include "object/tesk_list_impl.h"

namespace tesk {

namespace {

TeskImpl::DocumentsDirectoryProvider& documentsDirectoryProvider() {
  static TeskImpl::DocumentsDirectoryProvider provider;
  return provider;
}

}  // namespace

struct TeskImpl::State {
  std::unordered_map<std::string, std::shared_ptr<BoxBaseImpl>> boxes;
  std::unordered_map<std::string, std::shared_ptr<Completer<void>>> openingBoxes;
  std::shared_ptr<BackendManagerInterface> managerOverride;
  std::shared_ptr<BackendManagerInterface> defaultBackendManager;

  BackendManagerInterface& manager() {
    if (managerOverride) return *managerOverride;
    if (!defaultBackendManager) defaultBackendManager = BackendManager::select();
    return *defaultBackendManager;
  }
};

TeskImpl::TeskImpl() : state_(std::make_unique<State>()) {
  _registerDefaultAdapters();
  TeskListImpl::installCodec();
}

TeskImpl::~TeskImpl() = default;

std::string TeskImpl::lowerCase(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void TeskImpl::init(std::string path, std::shared_ptr<FileSystem> fileSystem) {
  homePath_ = std::move(path);
  state_->managerOverride = BackendManager::select(std::move(fileSystem));
}

void TeskImpl::setDocumentsDirectoryProvider(DocumentsDirectoryProvider provider) {
  documentsDirectoryProvider() = std::move(provider);
}

Future<void> TeskImpl::initForDocuments() {
  const auto& provider = documentsDirectoryProvider();
  if (!provider) throw TeskError("No documents directory provider has been registered.");
  std::string directory = co_await provider();
  init(std::move(directory));
}

Future<std::shared_ptr<BoxBase>> TeskImpl::openBox(std::string name) {
  const std::string n = lowerCase(std::move(name));
  if (isBoxOpen(n)) co_return box(n);
  if (auto it = state_->openingBoxes.find(n); it != state_->openingBoxes.end()) {
    Future<void> pending = it->second->future();
    co_await pending;
    co_return box(n);
  }

  auto opening = std::make_shared<Completer<void>>();
  // Its failure reaches the caller below; the waiters only share it.
  opening->future().ignoreError();
  state_->openingBoxes[n] = opening;

  std::shared_ptr<BoxImpl> created;
  std::exception_ptr failure;
  try {
    std::shared_ptr<StorageBackend> backend = co_await state_->manager().open(n, homePath_);
    created = std::make_shared<BoxImpl>(this, n, defaultKeyComparator, defaultCompactionStrategy,
                                        std::move(backend));
    co_await created->initialize();
    state_->boxes[n] = created;
  } catch (...) { failure = std::current_exception(); }
  if (failure) {
    // The half-opened box closes first (its notifier, its registration and
    // its backend with the lock), so that the caller may try again at once
    // and hear the same error, not that the box is locked. The opening's
    // own failure is the one to report.
    if (created) {
      try {
        co_await created->close();
      } catch (...) {}
    }
    opening->completeError(failure);
    state_->openingBoxes.erase(n);
    std::rethrow_exception(failure);
  }
  opening->complete();
  state_->openingBoxes.erase(n);
  // A file that is mostly dead frames is compacted right after it opens,
  // not at the next write, which may never come: the next opening then
  // reads the live frames only. The opening does not wait for it; a failure
  // leaves the box open and usable and goes, unawaited, to the
  // unhandled-error hook.
  created->performCompactionIfNeeded();
  co_return created;
}

std::shared_ptr<BoxBase> TeskImpl::box(const std::string& name) const {
  const std::string n = lowerCase(name);
  auto it = state_->boxes.find(n);
  if (it == state_->boxes.end()) { throw TeskError("Box not found. Did you forget to call Tesk.openBox()?"); }
  const BoxBaseImpl& found = *it->second;
  if (found.lazy() || found.valueType() != BoxBaseImpl::kDynamicTypeName) {
    throw TeskError("The box \"" + n + "\" is already open and of type Box<" + found.valueType() + ">.");
  }
  return it->second;
}

bool TeskImpl::isBoxOpen(const std::string& name) const { return state_->boxes.count(lowerCase(name)) != 0; }

std::shared_ptr<BoxBase> TeskImpl::getBoxWithoutCheckInternal(const std::string& name) const {
  auto it = state_->boxes.find(lowerCase(name));
  return it == state_->boxes.end() ? nullptr : it->second;
}

void TeskImpl::unregisterBox(const std::string& name) {
  const std::string n = lowerCase(name);
  state_->openingBoxes.erase(n);
  state_->boxes.erase(n);
}

void TeskImpl::unregisterBox(const std::string& name, const BoxBase* box) {
  const std::string n = lowerCase(name);
  auto it = state_->boxes.find(n);
  if (it != state_->boxes.end() && it->second.get() == box) state_->boxes.erase(it);
}

TeskImpl& Tesk() {
  static TeskImpl instance;
  return instance;
}

}  // namespace tesk
