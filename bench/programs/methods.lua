-- Method calls on one object that change its fields.
local N = 1000000 -- @size smoke=20000

local Counter = {}
Counter.__index = Counter

function Counter.new()
  return setmetatable({ total = 0, calls = 0 }, Counter)
end

function Counter:add(x)
  self.total = (self.total + x) % 1000003
  self.calls = self.calls + 1
end

function Counter:score()
  return self.total * 7 + self.calls
end

local function run(n)
  local c = Counter.new()
  for i = 0, n - 1 do
    c:add(i)
  end
  print("total = " .. c.total .. ", calls = " .. c.calls .. ", score = " .. c:score())
end

run(N)
