# An ordered set of integers (inserts, lookups, removals) and a directed graph
# (edges from a linear congruential generator, breadth-first shortest paths and a
# depth-first walk over its adjacency lists).
from collections import deque

N = 220000  # @size smoke=300

seed = 4711


def next_random():
    global seed
    seed = seed * 16807 % 2147483647
    return seed


def tree_part(n):
    ordered = set()
    for _ in range(n):
        ordered.add(next_random() % (4 * n))
    inserted = len(ordered)
    hits = 0
    for _ in range(n):
        if next_random() % (4 * n) in ordered:
            hits = hits + 1
    for v in range(0, 4 * n, 3):
        ordered.discard(v)
    small = set()
    for v in [42, 7, 19, 7, 3, 88]:
        small.add(v)
    shown = "{" + ", ".join(str(v) for v in sorted(small)) + "}"
    print("tree = " + str(inserted) + ", hits = " + str(hits) + ", left = " + str(len(ordered))
          + ", small = " + shown)


# Hops from node 0 to every node it reaches.
def shortest_paths(g, n):
    dist = [-1] * n
    frontier = deque()
    dist[0] = 0
    frontier.append(0)
    reached = 0
    total = 0
    longest = 0
    while frontier:
        node = frontier.popleft()
        d = dist[node]
        reached = reached + 1
        total = total + d
        if d > longest:
            longest = d
        for nxt in g[node]:
            if dist[nxt] < 0:
                dist[nxt] = d + 1
                frontier.append(nxt)
    return [reached, total, longest]


# Depth-first order from node 0, smaller neighbours first; gives a checksum of it.
def walk(g, n):
    seen = [False] * n
    pending = [0]
    order = 0
    check = 0
    while pending:
        node = pending.pop()
        if not seen[node]:
            seen[node] = True
            order = order + 1
            check = (check + order * node) % 1000003
            nxt = sorted(g[node])
            for k in range(len(nxt) - 1, -1, -1):
                if not seen[nxt[k]]:
                    pending.append(nxt[k])
    return check


def add_edge(g, a, b, w):
    g.setdefault(a, {})[b] = w
    g.setdefault(b, {})


def depth_first(g, node, seen):
    if node in seen:
        return
    seen.add(node)
    print(node)
    for nxt in sorted(g.get(node, {})):
        depth_first(g, nxt, seen)


def graph_part(n):
    g = {}
    for i in range(n):
        g[i] = {}
    for i in range(n):
        for e in range(1, 3):
            add_edge(g, i, next_random() % n, e)
        if i % 3 == 0:
            add_edge(g, i, (i + 1) % n, 1)
    before = shortest_paths(g, n)
    check = walk(g, n)
    for i in range(0, n, 2):
        g[i].pop((i + 1) % n, None)
    after = shortest_paths(g, n)
    print("nodes = " + str(len(g)) + ", reached = " + str(before[0]) + ", hops = " + str(before[1])
          + ", longest = " + str(before[2]))
    print("walk = " + str(check) + ", after removals: reached = " + str(after[0]) + ", hops = "
          + str(after[1]))
    tiny = {}
    add_edge(tiny, 1, 3, 0)
    add_edge(tiny, 1, 2, 0)
    add_edge(tiny, 2, 4, 0)
    add_edge(tiny, 4, 1, 0)
    depth_first(tiny, 1, set())


tree_part(N)
graph_part(N // 2)
