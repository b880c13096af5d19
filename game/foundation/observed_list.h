#pragma once
// A list that tells listeners about its changes: Updated after every operation that adds, inserts or
// removes (whether or not it changed anything), Changed(index) after one element is replaced. An
// operation that fails (an index out of range) throws and raises nothing. Handlers may be added and
// removed from any thread; the list itself is not synchronised.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

template <class T>
class ObservedList {
 public:
  using Token = uint64_t;

  Token AddChanged(std::function<void(int)> handler) { return changed_.Add(std::move(handler)); }
  void RemoveChanged(Token token) { changed_.Remove(token); }
  Token AddUpdated(std::function<void()> handler) { return updated_.Add(std::move(handler)); }
  void RemoveUpdated(Token token) { updated_.Remove(token); }

  void Add(const T& item) {
    items_.push_back(item);
    updated_.Raise();
  }
  void Remove(const T& item) {
    if (auto it = std::find(items_.begin(), items_.end(), item); it != items_.end()) items_.erase(it);
    updated_.Raise();
  }
  template <class Collection>
  void AddRange(const Collection& collection) {
    items_.insert(items_.end(), std::begin(collection), std::end(collection));
    updated_.Raise();
  }
  void RemoveRange(int index, int count) {
    if (index < 0 || count < 0 || static_cast<size_t>(index) + count > items_.size())
      throw std::out_of_range("ObservedList.RemoveRange outside the list");
    items_.erase(items_.begin() + index, items_.begin() + index + count);
    updated_.Raise();
  }
  void Clear() {
    items_.clear();
    updated_.Raise();
  }
  void Insert(int index, const T& item) {
    if (index < 0 || static_cast<size_t>(index) > items_.size())
      throw std::out_of_range("ObservedList.Insert outside the list");
    items_.insert(items_.begin() + index, item);
    updated_.Raise();
  }
  template <class Collection>
  void InsertRange(int index, const Collection& collection) {
    if (index < 0 || static_cast<size_t>(index) > items_.size())
      throw std::out_of_range("ObservedList.InsertRange outside the list");
    items_.insert(items_.begin() + index, std::begin(collection), std::end(collection));
    updated_.Raise();
  }
  template <class Match>
  void RemoveAll(Match match) {
    items_.erase(std::remove_if(items_.begin(), items_.end(), match), items_.end());
    updated_.Raise();
  }

  // The indexer.
  const T& Item(int index) const { return items_.at(static_cast<size_t>(index)); }
  void SetItem(int index, const T& value) {
    items_.at(static_cast<size_t>(index)) = value;
    changed_.Raise(index);
  }

  // The plain list, for what raises nothing: counting, searching, sorting.
  std::vector<T>& List() { return items_; }
  const std::vector<T>& List() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  template <class... Args>
  class Handlers {
   public:
    Token Add(std::function<void(Args...)> handler) {
      std::lock_guard lock(mutex_);
      handlers_.emplace_back(++last_, std::move(handler));
      return last_;
    }
    void Remove(Token token) {
      std::lock_guard lock(mutex_);
      std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
    }
    void Raise(Args... args) {
      std::vector<std::pair<Token, std::function<void(Args...)>>> snapshot;
      {
        std::lock_guard lock(mutex_);
        snapshot = handlers_;
      }
      for (auto& h : snapshot) h.second(args...);
    }

   private:
    std::mutex mutex_;
    std::vector<std::pair<Token, std::function<void(Args...)>>> handlers_;
    Token last_ = 0;
  };

  std::vector<T> items_;
  Handlers<int> changed_;
  Handlers<> updated_;
};
