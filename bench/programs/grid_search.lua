-- Breadth-first search with a queue and depth-first search with a stack on grids
-- whose walls come from a linear congruential generator.
local N = 48 -- @size smoke=1

local W = 120
local H = 120

local seed = 12345

local function next_random()
  seed = seed * 16807 % 2147483647
  return seed
end

local function make_grid()
  local open = {}
  for i = 0, W * H - 1 do
    open[i] = next_random() % 100 >= 28
  end
  open[0] = true
  open[W * H - 1] = true
  return open
end

-- Distances from cell 0 (-1 where unreachable), summed; the far corner's comes first.
local function bfs(open)
  local dist = {}
  for i = 0, W * H - 1 do
    dist[i] = -1
  end
  local queue = {}
  local head, tail = 1, 0
  dist[0] = 0
  tail = tail + 1
  queue[tail] = 0
  local reached = 0
  local sum = 0
  while head <= tail do
    local cell = queue[head]
    queue[head] = nil
    head = head + 1
    local d = dist[cell]
    reached = reached + 1
    sum = sum + d
    local x = cell % W
    local y = cell // W
    if x > 0 and open[cell - 1] and dist[cell - 1] < 0 then
      dist[cell - 1] = d + 1
      tail = tail + 1
      queue[tail] = cell - 1
    end
    if x < W - 1 and open[cell + 1] and dist[cell + 1] < 0 then
      dist[cell + 1] = d + 1
      tail = tail + 1
      queue[tail] = cell + 1
    end
    if y > 0 and open[cell - W] and dist[cell - W] < 0 then
      dist[cell - W] = d + 1
      tail = tail + 1
      queue[tail] = cell - W
    end
    if y < H - 1 and open[cell + W] and dist[cell + W] < 0 then
      dist[cell + W] = d + 1
      tail = tail + 1
      queue[tail] = cell + W
    end
  end
  return { dist[W * H - 1], reached, sum }
end

-- Connected regions of open cells, found with an explicit stack; gives the count and
-- the size of the largest.
local function regions(open)
  local seen = {}
  for i = 0, W * H - 1 do
    seen[i] = false
  end
  local stack = {}
  local top = 0
  local count = 0
  local largest = 0
  for start = 0, W * H - 1 do
    if open[start] and not seen[start] then
      count = count + 1
      local size = 0
      seen[start] = true
      top = top + 1
      stack[top] = start
      while top > 0 do
        local cell = stack[top]
        stack[top] = nil
        top = top - 1
        size = size + 1
        local x = cell % W
        if x > 0 and open[cell - 1] and not seen[cell - 1] then
          seen[cell - 1] = true
          top = top + 1
          stack[top] = cell - 1
        end
        if x < W - 1 and open[cell + 1] and not seen[cell + 1] then
          seen[cell + 1] = true
          top = top + 1
          stack[top] = cell + 1
        end
        if cell >= W and open[cell - W] and not seen[cell - W] then
          seen[cell - W] = true
          top = top + 1
          stack[top] = cell - W
        end
        if cell < W * H - W and open[cell + W] and not seen[cell + W] then
          seen[cell + W] = true
          top = top + 1
          stack[top] = cell + W
        end
      end
      if size > largest then
        largest = size
      end
    end
  end
  return { count, largest }
end

local function run(n)
  local paths = 0
  local far = 0
  local reached = 0
  local sum = 0
  local count = 0
  local largest = 0
  for _ = 1, n do
    local open = make_grid()
    local b = bfs(open)
    if b[1] >= 0 then
      paths = paths + 1
      far = far + b[1]
    end
    reached = reached + b[2]
    sum = sum + b[3]
    local r = regions(open)
    count = count + r[1]
    largest = largest + r[2]
  end
  print("grids = " .. n .. ", paths = " .. paths .. ", far = " .. far)
  print("reached = " .. reached .. ", distances = " .. sum)
  print("regions = " .. count .. ", largest = " .. largest)
end

run(N)
