-- Per-character text processing: lines of generated words are classified character by
-- character, rotated by 13 letters into a new text, and probed with the string library.
local N = 18000 -- @size smoke=100

local seed = 2024

local function next_random()
  seed = seed * 16807 % 2147483647
  return seed
end

local function make_line()
  local line = ""
  local words = 6 + next_random() % 7
  for w = 1, words do
    if w > 1 then
      line = line .. " "
    end
    local letters = 2 + next_random() % 7
    for k = 1, letters do
      local r = next_random()
      if k == 1 and r % 5 == 0 then
        line = line .. string.char(65 + r % 26)
      else
        line = line .. string.char(97 + r % 26)
      end
    end
  end
  return line
end

local function is_vowel(c)
  return c == "a" or c == "e" or c == "i" or c == "o" or c == "u" or c == "A" or c == "E"
    or c == "I" or c == "O" or c == "U"
end

local function rotate(line)
  local out = ""
  for i = 1, #line do
    local c = line:sub(i, i)
    if c >= "a" and c <= "z" then
      out = out .. string.char((c:byte() - 97 + 13) % 26 + 97)
    elseif c >= "A" and c <= "Z" then
      out = out .. string.char((c:byte() - 65 + 13) % 26 + 65)
    else
      out = out .. c
    end
  end
  return out
end

local function run(n)
  local chars, vowels, capitals, spaces, check = 0, 0, 0, 0, 0
  local longest, words, qu, th, trimmed = 0, 0, 0, 0, 0
  for _ = 1, n do
    local line = make_line()
    chars = chars + #line
    for i = 1, #line do
      local c = line:sub(i, i)
      if is_vowel(c) then
        vowels = vowels + 1
      end
      if c >= "A" and c <= "Z" then
        capitals = capitals + 1
      elseif c == " " then
        spaces = spaces + 1
      end
      check = (check * 31 + c:byte()) % 1000003
    end
    local rot = rotate(line)
    if rot:find("qu", 1, true) then
      qu = qu + 1
    end
    if rot:upper():sub(1, 2) == "TH" then
      th = th + 1
    end
    for w in line:lower():gmatch("[^ ]+") do
      words = words + 1
      if #w > longest then
        longest = #w
      end
    end
    trimmed = trimmed + #(("  " .. rot .. " "):match("^%s*(.-)%s*$"))
  end
  print("lines = " .. n .. ", chars = " .. chars .. ", trimmed = " .. trimmed .. ", words = " .. words
    .. ", longest = " .. longest)
  print("vowels = " .. vowels .. ", capitals = " .. capitals .. ", spaces = " .. spaces
    .. ", check = " .. check)
  print("qu = " .. qu .. ", th = " .. th)
end

run(N)
