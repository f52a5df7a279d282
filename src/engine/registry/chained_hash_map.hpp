// ChainedHashMap: a chained hash map (or set) with a sentinel, power-of-two
// growth and a maximum load of 1.0. Its bucket placement, its growth points
// and its bucket-by-bucket iteration order are part of what the engine
// writes (the order of classes, of counters, of printed objects), which is
// why the standard unordered containers do not serve.
#ifndef KELCORE_ENGINE_CHAINED_HASH_MAP_HPP
#define KELCORE_ENGINE_CHAINED_HASH_MAP_HPP

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/sm.h"
#include "basalt/str.h"
#include "basalt/ustring.hpp"

namespace Orv {
namespace Kel {

/* ---- key kinds: hash and equality ---- */

// Tags, ids and addresses (uintptr_t): Fibonacci hashing of the low 32 bits.
struct UnsignedKeyHash {
    template <class K>
    unsigned operator()(K key) const {
        return static_cast<uint32_t>(static_cast<uint32_t>(key) * 0x9E3779B1u);
    }
};
struct UnsignedKeyEqual {
    template <class K>
    bool operator()(K a, K b) const {
        return a == b;
    }
};

// C strings kept as the caller's pointer.
struct CStringHash {
    unsigned operator()(const char *key) const { return OM_hash_string(key); }
};
struct CStringEqual {
    bool operator()(const char *a, const char *b) const {
        if (a == nullptr || b == nullptr)
            return a == b;
        return std::strcmp(a, b) == 0;
    }
};

// Strings compared without regard to ASCII case.
struct CaseBlindHash {
    unsigned operator()(const std::string &key) const { return OM_hash_string_i(key.c_str()); }
};
struct CaseBlindEqual {
    bool operator()(const std::string &a, const std::string &b) const {
        return STR_compare_i(a.c_str(), b.c_str()) == 0;
    }
};

// Strings compared byte for byte: h = h * 27 + c over the bytes up to the
// first zero byte, c taken as a signed byte.
struct ExactStringHash {
    unsigned operator()(const std::string &key) const {
        uint32_t h = 0;
        for (const char *p = key.c_str(); *p != '\0'; ++p)
            h = h * 27u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        return h;
    }
};
struct ExactStringEqual {
    bool operator()(const std::string &a, const std::string &b) const { return a == b; }
};

// Unicode strings, hashed through their UTF-8 form.
struct UStringHash {
    unsigned operator()(const Orv::UString &key) const { return OM_hash_string(key.utf8().c_str()); }
};
struct UStringEqual {
    bool operator()(const Orv::UString &a, const Orv::UString &b) const { return a == b; }
};

// The value of a set.
struct NoValue {};

template <class K, class V, class Hash, class Equal>
class ChainedHashMap {
    struct NodeBase {
        NodeBase *next = nullptr;
    };
    struct Node : NodeBase {
        Node(const K &k, const V &v) : key(k), value(v) {}
        K key;
        V value;
    };

public:
    // A position: a bucket entry and a node of its chain. The end position is
    // the last vector entry with the sentinel.
    class Iterator {
    public:
        Iterator() = default;
        K &key() const { return static_cast<Node *>(node_)->key; }
        V &value() const { return static_cast<Node *>(node_)->value; }
        Iterator &operator++() {
            if (node_->next != nullptr) {
                node_ = node_->next;
                return *this;
            }
            do {
                ++bucket_;
            } while (*bucket_ == nullptr);
            node_ = *bucket_;
            return *this;
        }
        bool operator==(const Iterator &other) const { return node_ == other.node_; }
        bool operator!=(const Iterator &other) const { return node_ != other.node_; }

    private:
        friend class ChainedHashMap;
        Iterator(NodeBase **bucket, NodeBase *node) : bucket_(bucket), node_(node) {}
        NodeBase **bucket_ = nullptr;
        NodeBase *node_ = nullptr;
    };

    ChainedHashMap() { Init(2); }
    explicit ChainedHashMap(unsigned buckets) { Init(buckets); }
    ~ChainedHashMap() { Clear(); }
    ChainedHashMap(const ChainedHashMap &) = delete;
    ChainedHashMap &operator=(const ChainedHashMap &) = delete;

    // b buckets as given (0 counts as 1); growth alone rounds to powers of two.
    void Init(unsigned n) {
        Clear();
        const unsigned b = n == 0 ? 1 : n;
        threshold_ = static_cast<unsigned>(max_load_ * static_cast<float>(b));
        buckets_.assign(static_cast<size_t>(b) + 1, nullptr);
        buckets_[b] = NewSentinel();
    }

    unsigned Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    unsigned BucketCount() const {
        return buckets_.empty() ? 0 : static_cast<unsigned>(buckets_.size() - 1);
    }
    // The bucket a key belongs to with the current bucket count.
    unsigned BucketOf(const K &key) const { return Hash()(key) % BucketCount(); }

    Iterator Begin() {
        if (!Usable())
            return Iterator();
        NodeBase **bucket = buckets_.data();
        while (*bucket == nullptr)
            ++bucket;
        return Iterator(bucket, *bucket);
    }
    Iterator End() {
        if (!Usable())
            return Iterator();
        return Iterator(&buckets_.back(), buckets_.back());
    }

    Iterator Find(const K &key) {
        if (!Usable())
            return Iterator();
        NodeBase **bucket = &buckets_[BucketOf(key)];
        for (NodeBase *node = *bucket; node != nullptr; node = node->next) {
            if (Equal()(static_cast<Node *>(node)->key, key))
                return Iterator(bucket, node);
        }
        return End();
    }
    bool Contains(const K &key) { return Find(key) != End(); }

    std::pair<Iterator, bool> Insert(const K &key, const V &value = V()) {
        if (!Usable())
            Init(2);
        Iterator found = Find(key);
        if (found != End())
            return {found, false};
        if (count_ >= threshold_)
            Rehash(2 * BucketCount());
        NodeBase **bucket = &buckets_[BucketOf(key)];
        void *memory = Orv::Memory::CppMemory::allocate(sizeof(Node));
        Node *node = new (memory) Node(key, value);
        node->next = *bucket;
        *bucket = node;
        ++count_;
        return {Iterator(bucket, node), true};
    }

    V &operator[](const K &key) { return Insert(key).first.value(); }

    void Rehash(unsigned n) {
        if (!Usable())
            return;
        unsigned b = 1;
        while (b < n)
            b <<= 1;
        std::vector<NodeBase *> old;
        old.swap(buckets_);
        NodeBase *sentinel = old.back();
        old.pop_back();
        threshold_ = static_cast<unsigned>(max_load_ * static_cast<float>(b));
        buckets_.assign(static_cast<size_t>(b) + 1, nullptr);
        buckets_[b] = sentinel;
        for (NodeBase *chain : old) {
            while (chain != nullptr) {
                NodeBase *next = chain->next;
                NodeBase *&head = buckets_[Hash()(static_cast<Node *>(chain)->key) % b];
                chain->next = head;
                head = chain;
                chain = next;
            }
        }
    }

    void Erase(Iterator position) {
        if (position.node_ == nullptr || position == End())
            return;
        NodeBase **link = position.bucket_;
        while (*link != position.node_)
            link = &(*link)->next;
        *link = position.node_->next;
        DeleteNode(static_cast<Node *>(position.node_));
        --count_;
    }
    bool Erase(const K &key) {
        Iterator found = Find(key);
        if (found == End())
            return false;
        Erase(found);
        return true;
    }

    // Frees every node and the sentinel. The map then has no buckets and
    // needs Init before it is used again.
    void Clear() {
        if (!buckets_.empty()) {
            const size_t b = buckets_.size() - 1;
            for (size_t i = 0; i < b; ++i) {
                for (NodeBase *node = buckets_[i]; node != nullptr;) {
                    NodeBase *next = node->next;
                    DeleteNode(static_cast<Node *>(node));
                    node = next;
                }
            }
            buckets_[b]->~NodeBase();
            Orv::Memory::CppMemory::free(buckets_[b]);
        }
        buckets_.clear();
        count_ = 0;
        threshold_ = 0;
    }

private:
    // A cleared map has no buckets; using it before Init is a caller's
    // fault, reported instead of dividing by a wrapped bucket count.
    bool Usable() const {
        if (!buckets_.empty())
            return true;
        ERROR_assertion_failed(__FILE__, __LINE__, "ChainedHashMap used after Clear without Init");
        return false;
    }
    static NodeBase *NewSentinel() {
        return new (Orv::Memory::CppMemory::allocate(sizeof(NodeBase))) NodeBase();
    }
    static void DeleteNode(Node *node) {
        node->~Node();
        Orv::Memory::CppMemory::free(node);
    }

    std::vector<NodeBase *> buckets_;
    unsigned count_ = 0;
    unsigned threshold_ = 0;
    float max_load_ = 1.0f;
};

// A set over the same machinery.
template <class K, class Hash, class Equal>
class ChainedHashSet : public ChainedHashMap<K, NoValue, Hash, Equal> {};

template <class V>
using UnsignedHashMap = ChainedHashMap<uintptr_t, V, UnsignedKeyHash, UnsignedKeyEqual>;
using UnsignedHashSet = ChainedHashSet<uintptr_t, UnsignedKeyHash, UnsignedKeyEqual>;
template <class V>
using CStringHashMap = ChainedHashMap<const char *, V, CStringHash, CStringEqual>;
template <class V>
using CaseBlindHashMap = ChainedHashMap<std::string, V, CaseBlindHash, CaseBlindEqual>;
using ExactStringHashSet = ChainedHashSet<std::string, ExactStringHash, ExactStringEqual>;
template <class V>
using UStringHashMap = ChainedHashMap<Orv::UString, V, UStringHash, UStringEqual>;

// A class's end-of-call hooks: method name (a copy the map owns) to hook.
class EndCallHookMap : public CStringHashMap<void (*)(int)> {
public:
    ~EndCallHookMap();
};

} // namespace Kel
} // namespace Orv

#endif
