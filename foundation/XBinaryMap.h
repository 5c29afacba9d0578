// Ordered map of the framework on a balanced (AVL) tree of key/value pairs.
#pragma once

#include "XAVLTree.h"

template <class K, class V, class L = XLESS<XPAIR<K, V>>, class TREE = XAVLTREE<XPAIR<K, V>, L>>
class XBINARYMAP
{
public:
  // With multi, several entries may share a key.
  explicit XBINARYMAP(bool multi) : tree(multi) {}
  XBINARYMAP(const XBINARYMAP& other) = default;
  XBINARYMAP& operator=(const XBINARYMAP& other) = default;
  virtual ~XBINARYMAP() = default;

  // False when the key is present and the map is not multi, or on allocation failure.
  bool Add(K key, V value) { return tree.Add(XPAIR<K, V>(key, value)); }
  // The value stored under the key; zero (null) when absent.
  V Get(K key) const { return tree.Find(XPAIR<K, V>(key, V{})).value; }
  uint32_t GetSize() const { return tree.GetSize(); }

private:
  TREE tree;
};
