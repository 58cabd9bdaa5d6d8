-- Errors raised and caught in a loop: validation errors raised by the program, division
-- by zero and indexes out of range raised by checks of the program, some of them several
-- calls deep, with handlers chosen by kind and a cleanup step on every round.
local N = 1800000 -- @size smoke=2000

local function throw(kind, message)
  error({ kind = kind, message = message }, 0)
end

local function check_value(v)
  if v % 7 == 3 then
    throw("validation", "bad value " .. v)
  end
  return v * 2
end

local function ratio(a, b)
  if b == 0 then
    throw("division", "division by zero")
  end
  return a // b
end

local function at(t, i)
  local v = t[i + 1]
  if v == nil then
    throw("index", "index out of range")
  end
  return v
end

local function nested(depth, v)
  if depth == 0 then
    return check_value(v)
  end
  return nested(depth - 1, v) + 1
end

local function run(n)
  local tbl = { 3, 1, 4, 1, 5, 9, 2, 6 }
  local ok, invalid, divisions, indexes, rounds, sum, message_chars = 0, 0, 0, 0, 0, 0, 0
  for i = 0, n - 1 do
    local done, err = pcall(function()
      local kind = i % 5
      if kind == 0 then
        sum = sum + check_value(i)
      elseif kind == 1 then
        sum = sum + ratio(i, i % 3)
      elseif kind == 2 then
        sum = sum + at(tbl, i % 11)
      elseif kind == 3 then
        sum = sum + nested(3, i)
      else
        if i % 4 == 0 then
          throw("plain", "plain " .. i)
        end
        sum = sum + 1
      end
      ok = ok + 1
    end)
    if not done then
      if err.kind == "validation" then
        invalid = invalid + 1
        message_chars = message_chars + #err.message
      elseif err.kind == "division" then
        divisions = divisions + 1
      elseif err.kind == "index" then
        indexes = indexes + 1
      else
        message_chars = message_chars + #err.message
      end
    end
    rounds = rounds + 1
  end
  print("rounds = " .. rounds .. ", ok = " .. ok .. ", sum = " .. sum)
  print("invalid = " .. invalid .. ", divisions = " .. divisions .. ", indexes = " .. indexes
    .. ", message chars = " .. message_chars)
end

run(N)
