-- An ordered set of integers (inserts, lookups, removals) and a directed graph
-- (edges from a linear congruential generator, breadth-first shortest paths and a
-- depth-first walk over its adjacency lists).
local N = 220000 -- @size smoke=300

local seed = 4711

local function next_random()
  seed = seed * 16807 % 2147483647
  return seed
end

local function tree_part(n)
  local ordered = {}
  local inserted = 0
  for _ = 1, n do
    local v = next_random() % (4 * n)
    if not ordered[v] then
      ordered[v] = true
      inserted = inserted + 1
    end
  end
  local hits = 0
  for _ = 1, n do
    if ordered[next_random() % (4 * n)] then
      hits = hits + 1
    end
  end
  local left = inserted
  for v = 0, 4 * n - 1, 3 do
    if ordered[v] then
      ordered[v] = nil
      left = left - 1
    end
  end
  local small, seen = {}, {}
  for _, v in ipairs({ 42, 7, 19, 7, 3, 88 }) do
    if not seen[v] then
      seen[v] = true
      small[#small + 1] = v
    end
  end
  table.sort(small)
  print("tree = " .. inserted .. ", hits = " .. hits .. ", left = " .. left
    .. ", small = {" .. table.concat(small, ", ") .. "}")
end

local function sorted_keys(t)
  local keys = {}
  for k in pairs(t) do
    keys[#keys + 1] = k
  end
  table.sort(keys)
  return keys
end

-- Hops from node 0 to every node it reaches.
local function shortest_paths(g, n)
  local dist = {}
  for i = 0, n - 1 do
    dist[i] = -1
  end
  local frontier = { 0 }
  local head, tail = 1, 1
  dist[0] = 0
  local reached, sum, longest = 0, 0, 0
  while head <= tail do
    local node = frontier[head]
    frontier[head] = nil
    head = head + 1
    local d = dist[node]
    reached = reached + 1
    sum = sum + d
    if d > longest then
      longest = d
    end
    for nxt in pairs(g[node]) do
      if dist[nxt] < 0 then
        dist[nxt] = d + 1
        tail = tail + 1
        frontier[tail] = nxt
      end
    end
  end
  return { reached, sum, longest }
end

-- Depth-first order from node 0, smaller neighbours first; gives a checksum of it.
local function walk(g, n)
  local seen = {}
  local pending = { 0 }
  local top = 1
  local order, check = 0, 0
  while top > 0 do
    local node = pending[top]
    pending[top] = nil
    top = top - 1
    if not seen[node] then
      seen[node] = true
      order = order + 1
      check = (check + order * node) % 1000003
      local nxt = sorted_keys(g[node])
      for k = #nxt, 1, -1 do
        if not seen[nxt[k]] then
          top = top + 1
          pending[top] = nxt[k]
        end
      end
    end
  end
  return check
end

local function add_edge(g, a, b, w)
  g[a] = g[a] or {}
  g[a][b] = w
  g[b] = g[b] or {}
end

local function depth_first(g, node, seen)
  if seen[node] then
    return
  end
  seen[node] = true
  print(node)
  for _, nxt in ipairs(sorted_keys(g[node] or {})) do
    depth_first(g, nxt, seen)
  end
end

local function graph_part(n)
  local g = {}
  local count = n
  for i = 0, n - 1 do
    g[i] = {}
  end
  for i = 0, n - 1 do
    for e = 1, 2 do
      add_edge(g, i, next_random() % n, e)
    end
    if i % 3 == 0 then
      add_edge(g, i, (i + 1) % n, 1)
    end
  end
  local before = shortest_paths(g, n)
  local check = walk(g, n)
  for i = 0, n - 1, 2 do
    g[i][(i + 1) % n] = nil
  end
  local after = shortest_paths(g, n)
  print("nodes = " .. count .. ", reached = " .. before[1] .. ", hops = " .. before[2]
    .. ", longest = " .. before[3])
  print("walk = " .. check .. ", after removals: reached = " .. after[1] .. ", hops = " .. after[2])
  local tiny = {}
  add_edge(tiny, 1, 3, 0)
  add_edge(tiny, 1, 2, 0)
  add_edge(tiny, 2, 4, 0)
  add_edge(tiny, 4, 1, 0)
  depth_first(tiny, 1, {})
end

tree_part(N)
graph_part(N // 2)
