-- A table-heavy simulation: particles (objects with fields and methods) move and
-- bounce in a box, kick each other when they share a cell, and report through records.
local N = 2500 -- @size smoke=5

local W = 400
local H = 400
local CELL = 10
local COUNT = 1000

local function Vec2(x, y)
  return { x = x, y = y }
end

local Particle = {}
Particle.__index = Particle

function Particle.new(px, py, dx, dy)
  return setmetatable({ x = px, y = py, vx = dx, vy = dy, bounces = 0 }, Particle)
end

function Particle:move(w, h)
  self.x = self.x + self.vx
  self.y = self.y + self.vy
  if self.x < 0 then
    self.x = -self.x
    self.vx = -self.vx
    self.bounces = self.bounces + 1
  elseif self.x >= w then
    self.x = 2 * (w - 1) - self.x
    self.vx = -self.vx
    self.bounces = self.bounces + 1
  end
  if self.y < 0 then
    self.y = -self.y
    self.vy = -self.vy
    self.bounces = self.bounces + 1
  elseif self.y >= h then
    self.y = 2 * (h - 1) - self.y
    self.vy = -self.vy
    self.bounces = self.bounces + 1
  end
end

function Particle:kick()
  local t = self.vx
  self.vx = self.vy
  self.vy = -t
end

function Particle:cell()
  return (self.x // CELL) * (H // CELL) + self.y // CELL
end

function Particle:energy()
  return self.vx * self.vx + self.vy * self.vy
end

function Particle:position()
  return Vec2(self.x, self.y)
end

local seed = 99

local function next_random()
  seed = seed * 16807 % 2147483647
  return seed
end

local function centre(ps)
  local sum = Vec2(0, 0)
  for _, p in ipairs(ps) do
    local at = p:position()
    sum.x = sum.x + at.x
    sum.y = sum.y + at.y
  end
  return Vec2(sum.x // #ps, sum.y // #ps)
end

local function run(steps)
  local ps = {}
  for i = 1, COUNT do
    ps[i] = Particle.new(next_random() % W, next_random() % H, next_random() % 11 - 5,
      next_random() % 11 - 5)
  end
  local cells = (W // CELL) * (H // CELL)
  local occupied = {}
  local kicks = 0
  for _ = 1, steps do
    for c = 0, cells - 1 do
      occupied[c] = 0
    end
    for i = 1, #ps do
      local p = ps[i]
      p:move(W, H)
      local c = p:cell()
      if occupied[c] > 0 then
        p:kick()
        kicks = kicks + 1
      end
      occupied[c] = occupied[c] + 1
    end
  end
  local bounces, energy = 0, 0
  for _, p in ipairs(ps) do
    bounces = bounces + p.bounces
    energy = energy + p:energy()
  end
  local mid = centre(ps)
  print("steps = " .. steps .. ", bounces = " .. bounces .. ", kicks = " .. kicks)
  print("energy = " .. energy .. ", centre = " .. mid.x .. "," .. mid.y)
end

run(N)
