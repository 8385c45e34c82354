#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/storage_backend.h"
#include "box/change_notifier.h"
#include "box/compaction_strategy.h"
#include "box/key_comparator.h"
#include "box/keystore.h"
#include "tesk/box/box_base.h"

namespace tesk {

class TeskImpl;

// A box: answers reads from its key store, writes through transactions that
// its backend's append commits or cancels, and compacts by its strategy.
class BoxBaseImpl : public BoxBase, public std::enable_shared_from_this<BoxBaseImpl>, public AppendObserver {
 public:
  // The printed name of the untyped form of box.
  static constexpr const char* kDynamicTypeName = "dynamic";

  BoxBaseImpl(TeskImpl* registry, std::string name, KeyComparator comparator,
              CompactionStrategy compactionStrategy, std::shared_ptr<StorageBackend> backend);
  ~BoxBaseImpl() override;

  const std::string& name() const override { return name_; }
  bool isOpen() const override { return isOpen_; }
  // The printed name of the type of the values this box was opened for.
  const std::string& valueType() const { return valueType_; }

  // Loads the box file into the key store.
  Future<void> initialize();
  void checkOpen() const;

  std::int64_t length() const override;
  Value get(const Key& key) const override;
  bool containsKey(const Key& key) const override;
  Future<void> put(Key key, Value value) override;
  Future<void> putAll(Entries entries) override;
  Future<std::int64_t> add(Value value) override;
  Future<void> compact() override;
  Future<void> close() override;

  Future<void> performCompactionIfNeeded();

  Keystore& keystore() { return keystore_; }
  const Keystore& keystore() const { return keystore_; }
  StorageBackend& backend() { return *backend_; }
  ChangeNotifier& notifier() { return notifier_; }

 protected:
  // Writes a batch in which no key repeats.
  Future<void> _writeFrames(FrameBatch frames);

 private:
  // Commits or cancels the oldest pending transaction as its append settles,
  // then settles the write's result.
  void appendSettled(const std::exception_ptr& failure, Completer<void> done) noexcept override;
  Future<void> _settleAfterCompaction(Completer<void> done);
  // Whether the compaction strategy asks for a compaction now.
  bool _compactionDue() const;

  TeskImpl* registry_;
  std::string name_;
  std::string valueType_ = kDynamicTypeName;
  CompactionStrategy compactionStrategy_;
  std::shared_ptr<StorageBackend> backend_;
  ChangeNotifier notifier_;
  Keystore keystore_;
  bool isOpen_ = true;
  // Calls of compact() waiting for the backend's compaction.
  int compactionsUnderWay_ = 0;
};

// The only kind of box the registry makes.
class BoxImpl : public BoxBaseImpl {
 public:
  using BoxBaseImpl::BoxBaseImpl;
  bool lazy() const override { return false; }
};

}  // namespace tesk
