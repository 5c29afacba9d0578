// Balanced (AVL) binary tree of key/value pairs ordered by a less-than functor, with the pair and
// the functor it uses. Behind XBINARYMAP; meant for small, read-mostly tables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>

// Key and value; pairs are ordered by their keys only.
template <class K, class V> struct XPAIR
{
  XPAIR() : key{}, value{} {}
  XPAIR(K pairKey, V pairValue) : key(pairKey), value(pairValue) {}

  bool operator<(const XPAIR& other) const { return key < other.key; }
  // Equal when both key and value are: lets pairs be the keys of an XMAP.
  bool operator==(const XPAIR& other) const = default;

  K key;
  V value;
};

template <class T> struct XLESS
{
  bool operator()(const T& a, const T& b) const { return a < b; }
};

template <class T, class L> class XAVLTREE;

// One node of an XAVLTREE; balance is the height of the right subtree minus that of the left.
template <class T> class XAVLNODE
{
public:
  explicit XAVLNODE(const T& nodeValue)
  {
    Clean();
    value = nodeValue;
  }
  XAVLNODE(const XAVLNODE&) = delete;
  XAVLNODE& operator=(const XAVLNODE&) = delete;
  virtual ~XAVLNODE() = default;

  const T& GetValue() const { return value; }
  int32_t GetBalance() const { return balance; }
  const XAVLNODE* GetLeft() const { return left; }
  const XAVLNODE* GetRight() const { return right; }
  const XAVLNODE* GetParent() const { return parent; }

private:
  template <class, class> friend class XAVLTREE;

  void Clean()
  {
    value = T{};
    balance = 0;
    left = nullptr;
    right = nullptr;
    parent = nullptr;
  }

  T value;
  int32_t balance;
  XAVLNODE* left;
  XAVLNODE* right;
  XAVLNODE* parent;
};

template <class T, class L = XLESS<T>> class XAVLTREE
{
public:
  // With multi, values of equal keys are all kept; otherwise the first one stays.
  explicit XAVLTREE(bool isMulti)
  {
    Clean();
    multi = isMulti;
  }

  // A copy owns its own nodes, shaped and balanced as the original's.
  XAVLTREE(const XAVLTREE& other)
  {
    Clean();
    CopyFrom(other);
  }

  XAVLTREE& operator=(const XAVLTREE& other)
  {
    if (this != &other)
    {
      DeleteAll();
      CopyFrom(other);
    }
    return *this;
  }

  virtual ~XAVLTREE() { DeleteAll(); }

  // Inserts the value and rebalances; false when its key is present and the tree is not multi,
  // or when no node can be allocated (the tree is then unchanged).
  bool Add(const T& value)
  {
    XAVLNODE<T>* parent = nullptr;
    XAVLNODE<T>* critical = nullptr;
    bool wentLeft = false;
    // Calls out to nothing: the comparator orders two values.
    for (XAVLNODE<T>* node = root; node;)
    {
      if (node->balance != 0)
      {
        critical = node;
      }
      parent = node;
      if (comparator(value, node->value))
      {
        wentLeft = true;
        node = node->left;
      }
      else if (multi || comparator(node->value, value))
      {
        wentLeft = false;
        node = node->right;
      }
      else
      {
        return false;
      }
    }

    XAVLNODE<T>* added = new (std::nothrow) XAVLNODE<T>(value);
    if (!added)
    {
      return false;
    }
    added->parent = parent;
    if (!parent)
    {
      root = added;
    }
    else if (wentLeft)
    {
      parent->left = added;
    }
    else
    {
      parent->right = added;
    }
    count++;

    // Below the critical node every balance was 0 and now leans towards the new node.
    XAVLNODE<T>* child = added;
    for (XAVLNODE<T>* node = parent; node != critical; child = node, node = node->parent)
    {
      node->balance = (child == node->right) ? 1 : -1;
    }
    if (!critical)
    {
      return true;
    }
    if (child == critical->left)
    {
      critical->balance--;
      if (critical->balance == -2)
      {
        if (critical->left->balance > 0)
        {
          RotateLeft(critical->left);
        }
        RotateRight(critical);
      }
    }
    else
    {
      critical->balance++;
      if (critical->balance == 2)
      {
        if (critical->right->balance < 0)
        {
          RotateRight(critical->right);
        }
        RotateLeft(critical);
      }
    }
    return true;
  }

  // A copy of the stored value whose key equals the given one; an empty (zero) value when none.
  T Find(const T& value) const
  {
    const XAVLNODE<T>* node = root;
    // Calls out to nothing: the comparator orders two values.
    while (node)
    {
      if (comparator(node->value, value))
      {
        node = node->right;
      }
      else if (comparator(value, node->value))
      {
        node = node->left;
      }
      else
      {
        return node->value;
      }
    }
    return T{};
  }

  uint32_t GetSize() const { return count; }
  const XAVLNODE<T>* GetRoot() const { return root; }

private:
  void Clean()
  {
    root = nullptr;
    multi = false;
    count = 0;
  }

  void DeleteAll()
  {
    DeleteNodes(root);
    root = nullptr;
    count = 0;
  }

  // Depth first: left subtree, right subtree, then the node.
  static void DeleteNodes(XAVLNODE<T>* node)
  {
    if (!node)
    {
      return;
    }
    DeleteNodes(node->left);
    DeleteNodes(node->right);
    delete node;
  }

  // Copies into an empty tree; on allocation failure the tree stays empty.
  void CopyFrom(const XAVLTREE& other)
  {
    multi = other.multi;
    comparator = other.comparator;
    bool complete = true;
    root = CopyNodes(other.root, nullptr, complete);
    if (!complete)
    {
      DeleteAll();
      return;
    }
    count = other.count;
  }

  static XAVLNODE<T>* CopyNodes(const XAVLNODE<T>* node, XAVLNODE<T>* parent, bool& complete)
  {
    if (!node)
    {
      return nullptr;
    }
    XAVLNODE<T>* copy = new (std::nothrow) XAVLNODE<T>(node->value);
    if (!copy)
    {
      complete = false;
      return nullptr;
    }
    copy->balance = node->balance;
    copy->parent = parent;
    copy->left = CopyNodes(node->left, copy, complete);
    copy->right = CopyNodes(node->right, copy, complete);
    return copy;
  }

  // The right child takes the node's place; balances follow the general formulas, exact for any
  // balances the children had.
  void RotateLeft(XAVLNODE<T>* node)
  {
    XAVLNODE<T>* child = node->right;
    node->right = child->left;
    if (child->left)
    {
      child->left->parent = node;
    }
    Replace(node, child);
    child->left = node;
    node->parent = child;
    node->balance = node->balance - 1 - std::max(child->balance, 0);
    child->balance = child->balance - 1 + std::min(node->balance, 0);
  }

  void RotateRight(XAVLNODE<T>* node)
  {
    XAVLNODE<T>* child = node->left;
    node->left = child->right;
    if (child->right)
    {
      child->right->parent = node;
    }
    Replace(node, child);
    child->right = node;
    node->parent = child;
    node->balance = node->balance + 1 - std::min(child->balance, 0);
    child->balance = child->balance + 1 + std::max(node->balance, 0);
  }

  // Hangs the child where the node hung, under the node's parent or as the root.
  void Replace(XAVLNODE<T>* node, XAVLNODE<T>* child)
  {
    child->parent = node->parent;
    if (!node->parent)
    {
      root = child;
    }
    else if (node->parent->left == node)
    {
      node->parent->left = child;
    }
    else
    {
      node->parent->right = child;
    }
  }

  XAVLNODE<T>* root;
  L comparator;
  bool multi;
  uint32_t count;
};
