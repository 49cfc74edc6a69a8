#!/usr/bin/env python3
"""Writes assets/Levels/Level N.json from the designs below.

  tools/level_design.py            every level
  tools/level_design.py 3 7        only levels 3 and 7

A design walks the way from the start: straight pieces, corners, gaps, ramps, bridges, islands
and forks, and places animals and obstacles along each piece in its own frame (metres ahead,
metres to the right). Units and feel as in assets/Levels/README.md: a full shot rolls 16 m;
a 1.5 m gap is crossed from up to 10 m before it, 2 m from up to 6 m.
After changing a level, check it (build/release/tools/level_check, and --fair), re-record its
winning script (tools/record_scripts.py N, which runs shot_search) and measure it
(build/release/tools/level_bot --levels N).
"""
import json
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'assets', 'Levels')

PROPS = {
    'meadow': (['Tree0', 'Tree1', 'Tree2', 'Bush0', 'Bush1', 'Rock0', 'Rock1'], ['Flower0', 'Flower1', 'Flower2', 'Flower3']),
    'beach': (['Palm0', 'Palm1', 'Umbrella0', 'Umbrella1', 'Lifebuoy', 'Rock2'], ['Shell']),
    'snow': (['SnowPine0', 'SnowPine1', 'Snowman', 'IceBlock', 'Rock1'], []),
    'autumn': (['AutumnTree0', 'AutumnTree1', 'AutumnTree2', 'Pumpkin', 'Hay', 'Bush0'], []),
}


def r3(v):
    return [round(float(c), 3) for c in v]


class Frame:
    """A piece's own frame: `at(a, s)` is the point a metres along it and s metres to its right."""

    def __init__(self, x, z, h, y, w, length):
        self.x, self.z, self.h, self.y, self.w, self.length = x, z, h, y, w, length

    def at(self, a, s=0.0):
        r = math.radians(self.h)
        return (self.x + math.sin(r) * a + math.cos(r) * s, self.z + math.cos(r) * a - math.sin(r) * s)

    def vec(self, a, s):  # an offset, turned with the piece
        r = math.radians(self.h)
        return (math.sin(r) * a + math.cos(r) * s, math.cos(r) * a - math.sin(r) * s)


class Level:
    def __init__(self, n, setting, width=6.0):
        self.n, self.setting = n, setting
        self.rng = random.Random(n * 7919)
        self.x, self.z, self.h, self.y, self.w = 0.0, -4.0, 0.0, 0.0, width
        self.track, self.animals, self.obstacles, self.blocks, self.deco = [], [], [], [], []
        self.rects = []  # (frame, length) of every piece of way, for keeping scenery off it
        self.count = {}
        self.finish_z = None

    def name(self, kind):
        self.count[kind] = self.count.get(kind, 0) + 1
        return f'{kind}{self.count[kind]}'

    # ---- the way

    def here(self, length=0.0, width=None):
        return Frame(self.x, self.z, self.h, self.y, width or self.w, length)

    def slab(self, f, length, width, top, name, a0=0.0):
        """A piece of track with its top at `top`, from a0 to a0 + length along frame f."""
        cx, cz = f.at(a0 + length / 2)
        thick = 1.0 + max(0.0, top)
        self.track.append({'name': self.name(name), 'model': 'Track', 'size': r3([width, thick, length]),
                           'position': r3([cx, top - thick / 2, cz]), 'rotation': r3([0, f.h, 0]),
                           'collider': 'box'})
        self.rects.append((Frame(*f.at(a0), f.h, top, width, length), length))

    def straight(self, length, width=None):
        if width:
            self.w = width
        f = self.here(length)
        self.slab(f, length, self.w, self.y, 'Way')
        self.advance(length)
        return f

    def advance(self, length):
        r = math.radians(self.h)
        self.x += math.sin(r) * length
        self.z += math.cos(r) * length

    def turn(self, heading, room=1.0, outer=0.0):
        """A corner: the way turns to `heading` (degrees, 0 = straight down the level). A second
        square, `room` metres towards the inside, fills the inside corner for a shot that cuts
        it; `outer` metres of a third towards the outside catch a shot that runs on past it."""
        mid = (self.h + heading) / 2
        f = Frame(self.x, self.z, mid, self.y, self.w, 0)
        thick = 1.0 + max(0.0, self.y)
        top = self.y - 0.005  # a hair below the pieces it joins, so their tops never flicker
        inside = 1 if heading > self.h else -1
        squares = [0.0]
        if heading != self.h:
            squares += [inside * room] if room else []
            squares += [-inside * outer] if outer else []
        for s in squares:
            cx, cz = f.at(0, s)
            self.track.append({'name': self.name('Corner'), 'model': 'Track', 'size': r3([self.w, thick, self.w]),
                               'position': r3([cx, top - thick / 2, cz]), 'rotation': r3([0, mid, 0]),
                               'collider': 'box'})
            self.rects.append((Frame(*f.at(-self.w / 2, s), mid, self.y, self.w, self.w), self.w))
        self.h = heading

    def gap(self, length, strip=True):
        """Water across the way; a chevron strip before it says: come in fast."""
        if strip:
            f = self.here()
            cx, cz = f.at(-2.6)
            # Turned a quarter, so its arrows point down the way and run forward.
            self.track.append({'name': self.name('Strip'), 'shape': 'box', 'size': [4, 0.04, 2],
                               'position': r3([cx, self.y + 0.02, cz]), 'rotation': r3([0, self.h - 90, 0]),
                               'material': {'color': 'primary', 'pattern': 'chevrons', 'patternColor': 'white',
                                            'uvScale': [1, 2]},
                               'behaviours': [{'type': 'Jumper', '_ScrollSpeed': -0.6, '_Material': '.'}]})
        self.advance(length)

    def ramp(self, length, rise):
        """A slope up (rise > 0) or down."""
        f = self.here(length)
        slope = math.hypot(length, rise)
        pitch = math.degrees(math.atan2(rise, length))
        # The slab's top runs from (0, y) to (length, y + rise); its centre is half its thickness
        # below the middle of that top.
        th = math.radians(pitch)
        a = length / 2 + 0.5 * math.sin(th)
        cx, cz = f.at(a)
        cy = self.y + rise / 2 - 0.5 * math.cos(th)
        self.track.append({'name': self.name('Ramp'), 'model': 'Track', 'size': r3([self.w, 1, slope]),
                           'position': r3([cx, cy, cz]), 'rotation': r3([-pitch, self.h, 0]),
                           'collider': 'box'})
        self.rects.append((Frame(*f.at(0), self.h, self.y, self.w, length), length))
        self.advance(length)
        self.y += rise
        return f

    def islands(self, count, length, gap, width=None):
        """Stepping stones: `count` pieces of `length` with `gap` of water before each."""
        frames = []
        for _ in range(count):
            self.gap(gap)
            frames.append(self.straight(length, width))
        return frames

    def fork(self, length, risky_width=1.8, safe_width=2.6, side=1, spread=4.6, pad=4.0):
        """Two ways from a wide pad to another: a short risky bridge straight on and a longer safe
        lane beside it that jogs out and back. Returns (risky frame, safe frame)."""
        w = self.w
        total = spread + safe_width / 2 + risky_width / 2
        f0 = self.here()
        # The pads reach from the risky way's far edge to the safe lane's far edge.
        pad_w = total + 0.4
        off = side * (spread / 2)
        self.slab(Frame(*f0.at(0, off), self.h, self.y, pad_w, pad), pad, pad_w, self.y, 'ForkPad')
        self.advance(pad)
        f = self.here(length)
        self.slab(f, length, risky_width, self.y, 'Risky')
        safe = Frame(*f.at(0, side * spread), self.h, self.y, safe_width, length)
        self.slab(safe, length, safe_width, self.y, 'Safe')
        self.advance(length)
        f1 = self.here()
        self.slab(Frame(*f1.at(0, off), self.h, self.y, pad_w, pad), pad, pad_w, self.y, 'ForkPad')
        self.advance(pad)
        self.w = w
        return f, safe

    def finish(self, tail=14.0):
        """The finish line here (the way must run straight down the level on flat ground), the pad
        behind it and the parade ground on the way's end."""
        assert abs(self.h) < 1e-6 and abs(self.y) < 1e-6, (self.n, self.h, self.y)
        f = self.here(tail)
        self.slab(f, tail, self.w, 0.0, 'FinishWay')
        fz = self.z
        self.finish_z = fz
        self.finish_obj = {'name': 'Finish', 'children': [
            {'name': 'Arch', 'model': 'FinishArch', 'size': [self.w + 0.4, 1, 1], 'position': r3([self.x, 0, fz])},
            {'name': 'Pad', 'model': 'FinishPad', 'size': [4, 0.1, 3], 'position': r3([self.x, 0, fz + 1.6]),
             'children': [{'name': 'Line', 'tag': 'Finish',
                           'comment': "the whole track's width and the whole pad: no way past it",
                           'position': [0, 1, 0],
                           'collider': {'kind': 'box', 'size': r3([self.w + 0.4, 2, 3.2]), 'trigger': True}}]}]}
        self.parade = {'name': 'ParadeGround', 'model': 'ParadeGround', 'position': r3([self.x, -0.1, fz + 8]),
                       'collider': 'box'}
        self.advance(tail)

    # ---- what stands on it

    def animal(self, f, a, s, walk=None, speed=2.5):
        """An animal spot; `walk` = (a1, s1, a2, s2): its two walk points, from the spot, in f's frame."""
        x, z = f.at(a, s)
        spot = {'name': self.name('Spot'), 'position': r3([x, f.y, z]),
                'behaviours': [{'type': 'AnimalsController', '_Animator': 'Model'}],
                'children': [{'name': 'Model', 'behaviours': [{'type': 'Animal'}]}]}
        if walk:
            b = spot['behaviours'][0]
            b.update({'_Walk': True, '_Speed': speed, '_Point1': 'P1', '_Point2': 'P2'})
            for i, (pa, ps) in enumerate([(walk[0], walk[1]), (walk[2], walk[3])]):
                dx, dz = f.vec(pa, ps)
                spot['children'].append({'name': f'P{i + 1}', 'position': r3([dx, 0, dz])})
        self.animals.append(spot)

    def breakable(self, f, a, s, kind='Crate'):
        x, z = f.at(a, s)
        obj = {'name': self.name(kind), 'tag': 'Obstacle', 'model': kind, 'position': r3([x, f.y + 0.5, z]),
               'rotation': r3([0, f.h, 0]), 'collider': {'kind': 'box', 'trigger': True}, 'audio': 'Break',
               'behaviours': [{'type': 'BaseObstacles', '_AudioSouce': '.', '_Partical': 'Burst', '_Colider': '.'}],
               'children': [{'name': 'Burst', 'active': False, 'burst': {'colors': ['wood', 'woodDark']}}]}
        if kind == 'Crate':
            obj['size'] = [1, 1, 1]
        if kind == 'Fence':
            obj['size'] = [2.4, 1, 1]
            obj['position'][1] = f.y
        if kind == 'Barrel':
            obj['children'][0]['burst']['colors'].append('steel')
        self.obstacles.append(obj)

    def diamond(self, f, a, s):
        x, z = f.at(a, s)
        self.obstacles.append({'name': self.name('Diamond'), 'tag': 'Obstacle', 'model': 'Diamond',
                               'position': r3([x, f.y + 0.7, z]), 'collider': {'kind': 'box', 'trigger': True},
                               'audio': 'Break',
                               'behaviours': [{'type': 'Diamond', '_AudioSouce': '.', '_Partical': 'Burst',
                                               '_Colider': '.'}],
                               'children': [{'name': 'Burst', 'active': False,
                                             'burst': {'colors': ['diamond', 'diamondLight', 'white']}}]})

    def post(self, f, a, s):
        x, z = f.at(a, s)
        self.obstacles.append({'name': self.name('Post'), 'tag': 'Obstacle', 'model': 'BarrierPost',
                               'size': [1, 1.2, 1], 'position': r3([x, f.y, z]),
                               'collider': {'kind': 'cylinder', 'radius': 0.2, 'height': 1.2, 'center': [0, 0.6, 0],
                                            'trigger': True},
                               'behaviours': [{'type': 'Obstacle'}]})

    def roller(self, f, a, s1, s2, speed=2.0):
        """A spiked roller shuttling across the way at a, from s1 to s2 (first to s1)."""
        x, z = f.at(a, (s1 + s2) / 2)
        d1, d2 = f.vec(0, s1 - (s1 + s2) / 2), f.vec(0, s2 - (s1 + s2) / 2)
        name = self.name('Roller')
        self.obstacles.append({'name': name + 'Track', 'position': r3([x, f.y, z]), 'rotation': r3([0, f.h, 0]),
                               'behaviours': [{'type': 'ObstacleMove', '_Move': True, '_Speed': speed,
                                               '_Point1': 'P1',
                                               '_Point2': 'P2'}],
                               'children': [
                                   {'name': name, 'tag': 'Obstacle', 'model': 'SpikedRoller', 'size': [1.3, 1, 1],
                                    'position': [0, 0.45, 0],
                                    'collider': {'kind': 'box', 'size': [1.3, 0.8, 0.8], 'trigger': True},
                                    'behaviours': [{'type': 'Obstacle'}, {'type': 'Rotation', '_X': True, '_Speed': 240}]},
                                   {'name': 'P1', 'position': r3([s1 - (s1 + s2) / 2, 0, 0])},
                                   {'name': 'P2', 'position': r3([s2 - (s1 + s2) / 2, 0, 0])}]})

    def spinner(self, f, a, s, length=4.0, speed=70):
        x, z = f.at(a, s)
        self.obstacles.append({'name': self.name('Spinner'), 'position': r3([x, f.y, z]), 'children': [
            {'name': 'Hub', 'model': 'RotatingBar', 'size': r3([length, 1, 1]), 'position': [0, 0.45, 0],
             'behaviours': [{'type': 'Rotation', '_Y': True, '_Speed': speed}],
             'children': [{'name': 'Blade', 'tag': 'Obstacle',
                           'collider': {'kind': 'box', 'size': r3([length, 0.4, 0.4]), 'trigger': True},
                           'behaviours': [{'type': 'Obstacle'}]}]}]})

    def ferry(self, gap, deck=4.0, width=None, speed=3.0):
        """A ferry across `gap` metres of water: its deck (`deck` long) docks at this bank, takes
        the ball on board and carries it over to dock at the far one. Returns the frame of the
        water it crosses."""
        w = width or self.w - 1.0
        f = self.here(gap)
        x, z = f.at(deck / 2)
        gates = [{'name': f'Gate{i + 1}', 'model': 'FerryGate', 'size': r3([w - 0.4, 0.7, 0.15]),
                  'position': r3([0, 0, sign * (deck / 2 - 0.075)]), 'collider': 'box'}
                 for i, sign in enumerate((-1, 1))]
        rails = [{'name': f'Rail{i + 1}', 'position': r3([sign * (w / 2 - 0.1), 0.4, 0]),
                  'collider': {'kind': 'box', 'size': r3([0.2, 0.8, deck])}}
                 for i, sign in enumerate((-1, 1))]
        self.obstacles.append({
            'name': self.name('Ferry'), 'model': 'FerryDeck', 'size': r3([w, 0.4, deck]),
            'position': r3([x, self.y, z]), 'rotation': r3([0, f.h, 0]),
            'collider': {'kind': 'box', 'size': r3([w, 0.4, deck]), 'center': [0, -0.2, 0]},
            'behaviours': [{'type': 'Ferry', '_Point1': 'Dock1', '_Point2': 'Dock2', '_Speed': speed,
                            '_Gate1': 'Gate1', '_Gate2': 'Gate2'}],
            'children': rails + gates + [{'name': 'Dock1'},
                                         {'name': 'Dock2', 'position': r3([0, 0, gap - deck])}]})
        self.rects.append((Frame(*f.at(0), f.h, self.y, w, gap), gap))
        self.advance(gap)
        return f

    def bumper(self, f, a, s, length=3.0, turn=0.0):
        """A bumper cushion centred a metres along f and s to its right, along the piece (turned
        `turn` degrees more), that bounces the ball back."""
        x, z = f.at(a, s)
        self.obstacles.append({
            'name': self.name('Bumper'), 'model': 'Bumper', 'size': r3([length, 0.6, 0.5]),
            'position': r3([x, f.y, z]), 'rotation': r3([0, f.h + turn - 90, 0]),
            'collider': {'kind': 'box', 'bounciness': 1}, 'audio': 'Pop',
            'behaviours': [{'type': 'Bumper', '_Swell': 'Cushion', '_AudioSource': '.'}]})

    def bumpers(self, f, a0, a1, sides=(-1, 1)):
        """Bumper cushions along the piece's edges from a0 to a1."""
        for side in sides:
            self.bumper(f, (a0 + a1) / 2, side * (f.w / 2 - 0.3), a1 - a0)

    def boost(self, f, a, speed=14.0, length=2.4, width=None, lift=0.0):
        """A boost pad across the way at a: the ball runs over it and leaves at `speed` m/s (and
        `lift` m/s upwards: a hop that clears the far lip of a gap after it)."""
        w = width or f.w - 0.6
        x, z = f.at(a)
        self.obstacles.append({
            'name': self.name('Boost'), 'model': 'BoostPad', 'size': r3([w, 0.04, length]),
            'position': r3([x, f.y + 0.02, z]), 'rotation': r3([0, f.h, 0]),
            'collider': {'kind': 'box', 'size': r3([w, 1.0, length]), 'center': [0, 0.5, 0], 'trigger': True},
            'behaviours': [{'type': 'BoostPad', '_Speed': speed, '_Lift': lift}],
            'children': [{'name': 'Arrows', 'shape': 'box', 'size': r3([length - 0.3, 0.02, w - 0.3]),
                          'position': [0, 0.045, 0], 'rotation': [0, -90, 0],
                          'material': {'color': 'secondary', 'pattern': 'chevrons', 'patternColor': 'gold',
                                       'emission': '#1E2A66', 'uvScale': r3([1, length / 0.8])[:2]},
                          'behaviours': [{'type': 'Jumper', '_ScrollSpeed': -2.0, '_Material': '.'}]}]})

    def block(self, f, a, s):
        x, z = f.at(a, s)
        k = self.count.get('Block', 0) % 3
        self.blocks.append({'name': self.name('Block'), 'tag': 'Cube', 'model': f'Block{k}', 'size': [0.8, 0.8, 0.8],
                            'position': r3([x, f.y + 0.4, z]), 'rotation': r3([0, f.h, 0]), 'collider': 'box',
                            'rigidbody': {'mass': 0.4}, 'behaviours': [{'type': 'Cube'}]})

    # ---- scenery

    def on_way(self, x, z, radius):
        """True when a disc of `radius` round (x, z) comes within a metre of any piece."""
        for f, length in self.rects:
            r = math.radians(f.h)
            dx, dz = x - f.x, z - f.z
            a = dx * math.sin(r) + dz * math.cos(r)
            s = dx * math.cos(r) - dz * math.sin(r)
            da = max(0.0, -a, a - length)
            ds = max(0.0, abs(s) - f.w / 2)
            if math.hypot(da, ds) < radius + 1.0:
                return True
        return False

    def scenery(self):
        big, small = PROPS[self.setting]
        rng = self.rng
        for f, length in list(self.rects):
            if length < 6:
                continue
            a = 2.0
            while a < length - 2:
                for side in (-1, 1):
                    if rng.random() < 0.45:
                        continue
                    s = side * (f.w / 2 + 4.2 + rng.random() * 1.5)
                    x, z = f.at(a, s)
                    iw, il = 3.2 + rng.random(), 4.5 + rng.random() * 3
                    if self.on_way(x, z, math.hypot(iw, il) / 2):
                        continue
                    self.rects.append((Frame(*f.at(a - il / 2, s), f.h, -1, iw, il), il))
                    # Lower and darker than the way, so nobody takes it for track.
                    self.deco.append({'name': self.name('Island'), 'model': 'Island', 'size': r3([iw, 1, il]),
                                      'position': r3([x, -0.8, z]), 'rotation': r3([0, f.h + rng.uniform(-8, 8), 0])})
                    for _ in range(rng.randint(2, 4)):
                        px, pz = x + rng.uniform(-iw / 2 + 0.5, iw / 2 - 0.5), z + rng.uniform(-il / 2 + 0.6, il / 2 - 0.6)
                        self.deco.append({'model': rng.choice(big), 'position': r3([px, -0.3, pz]),
                                          'rotation': [0, rng.randint(0, 359), 0]})
                a += 8 + rng.random() * 4
            if small and f.y == 0 and f.w >= 4:
                for i in range(int(length // 7)):
                    side = rng.choice((-1, 1))
                    x, z = f.at(3 + i * 7 + rng.random() * 2, side * (f.w / 2 - 0.3))
                    self.deco.append({'model': rng.choice(small), 'position': r3([x, f.y, z])})

    def lethal_or_breakable(self):
        return sum(1 for o in self.obstacles
                   if o.get('tag') == 'Obstacle' or o['name'].startswith(('Spinner', 'Roller')))

    def fill(self):
        """Every level keeps 3 to 8 animals and 2 to 10 obstacles: a level short of them gets
        crates and barrels by the edges of its longer pieces and animals beside the line."""
        taken = [tuple(o['position'][::2]) for o in self.obstacles + self.animals + self.blocks]
        pieces = sorted([(length, i) for i, (f, length) in enumerate(self.rects)
                         if f.w >= 4 and length >= 8], reverse=True)
        spots = []
        for length, i in pieces:
            f = self.rects[i][0]
            for t in (0.65, 0.35, 0.85):
                for side in (1, -1):
                    spots.append((f, length * t, side * (f.w / 2 - 0.8)))
        kinds = ['Crate', 'Barrel']
        for f, a, s in spots:
            need_obstacle = self.lethal_or_breakable() < 2
            need_animal = len(self.animals) < 3
            if not need_obstacle and not need_animal:
                break
            x, z = f.at(a, s)
            if any(math.hypot(x - tx, z - tz) < 2.5 for tx, tz in taken) or z < 3:
                continue
            if need_obstacle:
                self.breakable(f, a, s, kinds[len(taken) % 2])
            else:
                self.animal(f, a, s * 0.6)
            taken.append((x, z))
        assert 3 <= len(self.animals) <= 8 and 2 <= self.lethal_or_breakable() <= 10, self.n

    def backstop(self):
        """A low rail across the back of the start and along its sides: a shot the wrong way
        (a drag up, towards the goal) stops against it instead of rolling into the water."""
        f, length = self.rects[0]
        assert abs(f.h) < 1e-6 and length >= 4, (self.n, 'the way must start straight')
        w, back = f.w, f.at(0.15)[1]
        rail = lambda name, x, z, l, h: {
            'name': name, 'model': 'Rail', 'size': r3([l, 1, 1]), 'position': r3([x, f.y, z]),
            'rotation': r3([0, h, 0]), 'collider': {'kind': 'box', 'size': r3([l, 0.8, 0.3]), 'center': [0, 0.4, 0]}}
        side = 3.0
        self.track += [rail('BackstopBack', f.x, back, w, 0),
                       rail('BackstopLeft', f.x - w / 2 + 0.15, back + side / 2, side, 90),
                       rail('BackstopRight', f.x + w / 2 - 0.15, back + side / 2, side, 90)]

    def json(self):
        assert self.finish_z is not None
        self.backstop()
        self.fill()
        self.scenery()
        way = [o for o in self.track if not o['name'].startswith('Backstop')]
        xs = [o['position'][0] for o in way] + [0]
        zs = [o['position'][2] for o in way]
        cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
        wx, wz = max(xs) - min(xs) + 80, max(zs) - min(zs) + 60
        objects = [
            {'name': 'Water', 'tag': 'Water', 'model': 'Water', 'size': r3([wx, 1, wz]), 'position': r3([cx, -0.6, cz]),
             'collider': {'kind': 'box', 'size': r3([wx, 1, wz]), 'center': [0, -0.8, 0]}},
            self.parade,
            {'name': 'LevelManager', 'behaviours': [{'type': 'LevelManager', 'LastPlace': '/ParadeGround'}]},
            {'name': 'Track', 'children': self.track},
            {'name': 'Animals', 'children': self.animals},
            {'name': 'Obstacles', 'children': self.obstacles},
        ]
        if self.blocks:
            objects.append({'name': 'Blocks', 'children': self.blocks})
        objects += [self.finish_obj, {'name': 'Decorations', 'children': self.deco}]
        return {'name': f'Level {self.n}', 'setting': self.setting, 'objects': objects}


# ---------------------------------------------------------------- the levels

DESIGNS = {}


def design(n, setting):
    def wrap(fn):
        DESIGNS[n] = (setting, fn)
        return fn
    return wrap


# Meadow: the first steps. Each new thing comes alone on an easy level.

@design(1, 'meadow')
def level1(L):  # a straight way, standing animals and one gap to shoot over
    f = L.straight(22)
    L.animal(f, 10, 0.6)  # room round it to open the level differently
    L.animal(f, 18, -0.4)
    L.gap(1.0)  # a full shot from the start stops short of it; the next one crosses
    g = L.straight(20)
    L.animal(g, 7, 0.2)
    L.breakable(g, 11, -1.3, 'Crate')
    L.breakable(g, 14, 1.5, 'Crate')
    L.finish()


@design(2, 'meadow')
def level2(L):  # a gentle bend on a wide way; crates and a barrel to smash
    f = L.straight(20, 7)
    L.animal(f, 12, -0.4)
    L.breakable(f, 16, 0.6, 'Crate')
    L.turn(15)
    g = L.straight(8)
    L.animal(g, 4, -0.8)
    L.breakable(g, 7, 0.4, 'Barrel')
    L.turn(0)
    h = L.straight(16, 8)
    L.animal(h, 5, -1.4)
    L.breakable(h, 9, -1.6, 'Crate')
    L.finish()


@design(3, 'meadow')
def level3(L):  # walking animals
    f = L.straight(21.5)
    L.animal(f, 9, -1.5, walk=(0, -1.2, 0, 2.6), speed=2.2)
    L.animal(f, 17, 1.5, walk=(0, 1.2, 0, -2.6), speed=2.6)
    L.gap(1.0)
    g = L.straight(22)
    # Where the second shot is still fast, not where it comes to rest.
    L.animal(g, 5, 0, walk=(0, -2.2, 0, 2.2), speed=2.5)
    L.breakable(g, 14, 1.6, 'Crate')
    L.finish()


@design(4, 'meadow')
def level4(L):  # a sharper bend, a fence to break through
    f = L.straight(20, 7)  # a full shot from the start rests in the bend, clear of its edge
    L.animal(f, 12, 0.4)
    L.turn(-45)
    g = L.straight(18)
    L.animal(g, 5, -0.3, walk=(0, -1.4, 0, 1.4), speed=2)
    L.breakable(g, 9, 0, 'Fence')
    L.animal(g, 13, 0.3)
    L.turn(0)
    h = L.straight(18)
    L.animal(h, 7, 0.2)
    L.breakable(h, 11, -1.5, 'Barrel')
    L.finish()


@design(5, 'meadow')
def level5(L):  # diamonds
    f = L.straight(21.5)
    L.diamond(f, 8, 0)
    L.animal(f, 16, 0.6)  # late in the first shot's roll: it costs the ball little
    L.diamond(f, 12, -1.2)
    L.gap(1.2)
    g = L.straight(24)
    L.animal(g, 5, -0.2, walk=(0, -2.2, 0, 1.6), speed=2.4)
    L.diamond(g, 9, 0.6)
    L.animal(g, 16, 0.5)
    L.diamond(g, 19, -1.0)
    L.finish()


@design(6, 'meadow')
def level6(L):  # lethal posts, alone, on a wide way: gates the ball passes at speed
    f = L.straight(24, 7)
    L.animal(f, 14, 0.8)
    L.post(f, 10, -2.6)
    L.post(f, 10, 2.9)
    L.turn(30)
    g = L.straight(10)
    L.animal(g, 5, -0.6)
    L.turn(0)
    h = L.straight(18)
    L.animal(h, 4, 0.4)
    L.post(h, 9, -2.6)
    L.post(h, 9, 2.6)
    L.animal(h, 13, -0.5)
    L.finish()


@design(7, 'meadow')
def level7(L):  # loose blocks to push, on the far side of a gap where the ball comes in fast
    f = L.straight(21.5)
    L.animal(f, 15, 0.6)  # late in the first roll: it costs the ball little
    L.gap(1.2)
    g = L.straight(28)
    for s in (-0.9, 0, 0.9):
        L.block(g, 6, s)
    L.animal(g, 13, 0.3, walk=(0, -2.2, 0, 1.8), speed=2.4)
    L.block(g, 19, -0.5)
    L.block(g, 19, 0.5)
    L.animal(g, 22, -0.6)
    L.breakable(g, 24, 1.7, 'Crate')
    L.finish()


@design(8, 'meadow')
def level8(L):  # a narrow bridge, wide enough for a ball that drifts a little
    f = L.straight(18)
    L.animal(f, 9, 0.6)
    g = L.straight(12, 2.8)
    L.animal(g, 6, 0)
    h = L.straight(20, 6)
    L.animal(h, 5, -0.4, walk=(0, -1.8, 0, 2.2), speed=2.6)
    L.breakable(h, 10, 0.4, 'Barrel')
    L.animal(h, 14, 0.5)
    L.finish()


@design(9, 'meadow')
def level9(L):  # a breather: an easy S-bend full of animals; a full shot runs corner to corner
    f = L.straight(20)
    L.animal(f, 11, 0.6)
    L.turn(30)
    g = L.straight(16)
    L.animal(g, 6, -0.3)
    L.animal(g, 12, 0.4)
    L.turn(-30)
    h = L.straight(16)
    L.animal(h, 7, 0.3)
    L.turn(0)
    k = L.straight(14)
    L.animal(k, 6, -0.3)
    L.finish()


@design(10, 'meadow')
def level10(L):  # a roller, alone, on a wide way: it sweeps across where the ball lands
    f = L.straight(21.5)
    L.animal(f, 15, -0.7)
    L.gap(1.2)
    g = L.straight(20, 7)
    L.roller(g, 4, -2.6, 2.6, 2.2)
    L.animal(g, 10, 0.3, walk=(0, -2.4, 0, 1.6))
    L.post(g, 15, -2.7)
    L.animal(g, 17, 0.6)
    L.turn(20)
    h = L.straight(8)
    L.turn(0)
    k = L.straight(14)
    L.animal(k, 6, -0.5)
    L.finish()


# Beach: ramps, spinners, islands, forks.

@design(11, 'beach')
def level11(L):  # a breather after the roller: bends and animals
    f = L.straight(20)
    L.animal(f, 11, 0.6)
    L.breakable(f, 16, -1.6, 'Crate')
    L.turn(40)
    g = L.straight(16)
    L.animal(g, 6, 0, walk=(0, -1.6, 0, 1.6))
    L.animal(g, 12, 0.3)
    L.turn(0)
    h = L.straight(18)
    L.animal(h, 7, -0.3)
    L.diamond(h, 12, 0.8)
    L.finish()


@design(12, 'beach')
def level12(L):  # a boost pad, alone: it carries the ball over a gap no shot could cross
    f = L.straight(18)
    L.animal(f, 8, -1)
    L.boost(f, 17.1, length=1.8, lift=2.5)  # at the gap's edge: its hop lands beyond it
    L.gap(3.5, strip=False)
    g = L.straight(36)
    L.animal(g, 9, 0.8)
    L.animal(g, 16, -0.8)
    L.breakable(g, 22, 1.4, 'Barrel')
    L.animal(g, 28, 0, walk=(0, -1.6, 0, 2.0))
    L.finish()


@design(13, 'beach')
def level13(L):  # a spinner, alone: it guards the outside of a bend, clear of the line into it
    f = L.straight(30, 7)
    L.animal(f, 12, 0.6)
    L.animal(f, 22, -1.0)
    L.spinner(f, 28, 2.0, 3.0, 60)
    L.turn(-30, room=2.0)
    g = L.straight(12)
    L.animal(g, 6, 0)
    L.turn(0)
    h = L.straight(16)
    L.animal(h, 6, 0.3)
    L.animal(h, 11, -0.4)
    L.finish()


@design(14, 'beach')
def level14(L):  # islands to hop: each as long as a full shot rolls after the hop onto it, so
    # the next gap comes a metre or two past where it rests
    f = L.straight(21.5)
    L.animal(f, 15, 0.6)
    a, b, c = L.islands(3, 12, 1.0, 5)
    L.animal(a, 8, 0)
    L.animal(b, 8, -0.3)
    L.animal(c, 8, 0.3)
    L.gap(1.0)
    g = L.straight(14, 6)
    L.animal(g, 6, -0.4)
    L.finish()


@design(15, 'beach')
def level15(L):  # a fork: a narrow way straight on with animals on it, or the wide safe lane
    f = L.straight(18)
    L.animal(f, 12, 0.6)
    risky, safe = L.fork(16, 2.8, 3.4, 1, 6.0)
    L.animal(risky, 6, 0)
    L.animal(risky, 12, 0)
    L.breakable(safe, 8, 0, 'Crate')
    g = L.straight(14, 6)
    L.animal(g, 6, 0.4, walk=(0, -2.0, 0, 1.0))
    L.finish()


@design(16, 'beach')
def level16(L):  # a breather with blocks and animals on a wide way
    f = L.straight(20, 7)
    L.animal(f, 9, 0.6)
    L.block(f, 13, -0.5)
    L.block(f, 13, 0.5)
    L.turn(-30)
    g = L.straight(16)
    L.animal(g, 5, 0.3, walk=(0, -1.6, 0, 1.6))
    L.animal(g, 11, -0.3)
    L.turn(0)
    h = L.straight(16)
    L.animal(h, 6, 0.4)
    L.diamond(h, 10, -0.4)
    L.finish()


@design(17, 'beach')
def level17(L):  # a 90 degree corner in a zigzag; a full shot runs corner to corner
    f = L.straight(20)
    L.animal(f, 11, 0.6)
    L.turn(45)
    g = L.straight(16)
    L.animal(g, 7, 0, walk=(0, -1.5, 0, 1.5))
    L.turn(-45)
    h = L.straight(16)
    L.animal(h, 7, -0.3)
    L.breakable(h, 11, 1.2, 'Barrel')
    L.turn(0)
    k = L.straight(16)
    L.post(k, 8, -2.2)
    L.animal(k, 9, 0.5)
    L.finish()


@design(18, 'beach')
def level18(L):  # gap, ramp and posts together: the gap first, where the first shots rest alike
    f = L.straight(21.5)
    L.animal(f, 15, -0.6)
    L.gap(1.2)
    g = L.straight(6)
    L.animal(g, 3, 0.2)
    L.ramp(5, 0.8)
    k = L.straight(8)
    L.animal(k, 4, -0.2)
    L.ramp(5, -0.8)
    h = L.straight(20)
    L.animal(h, 6, 0.4, walk=(0, -2.4, 0, 1.6))
    L.post(h, 11, -2.3)
    L.post(h, 11, 2.3)
    L.animal(h, 15, -0.3)
    L.finish()


@design(19, 'beach')
def level19(L):  # a spinner at a bridge's end, beside the line off it
    f = L.straight(21)
    L.animal(f, 11, 0.6)
    g = L.straight(5, 3.0)
    L.diamond(g, 2.5, 0)
    h = L.straight(18, 7)
    L.spinner(h, 6, -2.3, 2.6, 65)
    L.animal(h, 9, 0.4)
    L.animal(h, 14, -0.5)
    L.turn(30)
    k = L.straight(12)
    L.animal(k, 6, 0)
    L.turn(0)
    m = L.straight(12)
    L.animal(m, 6, 0.3)
    L.finish()


@design(20, 'beach')
def level20(L):  # bumpers, alone: an alley lined with cushions that bounce the ball back on
    f = L.straight(16)
    L.animal(f, 8, -1)
    g = L.straight(18, 5)
    L.bumpers(g, 1, 17)
    L.animal(g, 6, 1.3)
    L.animal(g, 12, -1.3)
    L.turn(-30)
    h = L.straight(12)
    L.bumpers(h, 1, 9, sides=(1,))
    L.animal(h, 6, 0)
    L.turn(0)
    k = L.straight(12)
    L.animal(k, 5, 0)
    L.finish()


# Snow: the same pieces in longer and trickier combinations.

@design(21, 'snow')
def level21(L):  # a breather: a bend whose pieces run corner to corner, animals on the line
    f = L.straight(20)
    L.animal(f, 10, 0.6)
    L.animal(f, 16, -0.3)
    L.turn(30)
    g = L.straight(16)
    L.breakable(g, 6, 0, 'Fence')
    L.animal(g, 11, 0.3)
    L.turn(0)
    h = L.straight(18)
    L.animal(h, 6, 0, walk=(0, -2, 0, 2))
    L.diamond(h, 11, -0.5)
    L.animal(h, 14, 0.4)
    L.finish()


@design(22, 'snow')
def level22(L):  # a bend of 60 degrees out and back, then a short bridge; a full shot runs corner
    # to corner and rests before the bridge, the next one crosses it
    f = L.straight(20)
    L.animal(f, 11, 0.6)
    L.turn(60)
    g = L.straight(16)
    L.animal(g, 8, 0)
    L.turn(0)
    j = L.straight(17)
    L.animal(j, 10, -0.3)
    h = L.straight(5, 2.8)
    L.animal(h, 2.5, 0)
    k = L.straight(18, 6)
    L.animal(k, 5, 0.3, walk=(0, -1.6, 0, 1.6))
    L.post(k, 9, 2.2)
    L.animal(k, 13, -0.4)
    L.finish()


@design(23, 'snow')
def level23(L):  # a fork, then a spinner beside the way
    f = L.straight(18)
    L.animal(f, 12, -0.6)
    risky, safe = L.fork(16, 2.8, 3.4, -1, 6.0)
    L.animal(risky, 6, 0)
    L.animal(risky, 12, 0)
    L.animal(safe, 5, 0, walk=(-1.5, 0, 2.0, 0), speed=2)
    L.block(safe, 11, 0)
    g = L.straight(30, 7)
    L.spinner(g, 9, 2.3, 2.6, 65)
    L.animal(g, 13, -0.4)
    L.post(g, 20, -2.6)
    L.animal(g, 24, 0.3)
    L.finish()


@design(24, 'snow')
def level24(L):  # islands and posts: each island as long as a full shot rolls after the hop
    f = L.straight(21.5)
    L.animal(f, 15, -0.6)
    a, b, c = L.islands(3, 12, 1.0, 5)
    L.post(a, 4, 1.7)
    L.animal(a, 8, 0)
    L.post(b, 4, -1.7)
    L.animal(b, 8, 0.3)
    L.post(c, 4, 1.7)
    L.animal(c, 8, -0.3)
    L.gap(1.2)
    g = L.straight(16, 6)
    L.animal(g, 8, 0.3)
    L.turn(30)
    h = L.straight(12)
    L.turn(0)
    k = L.straight(14)
    L.animal(k, 6, 0)
    L.finish()


@design(25, 'snow')
def level25(L):  # a breather
    f = L.straight(21.5)
    L.animal(f, 14, 0.6)
    L.gap(1.2)
    g = L.straight(18)
    L.animal(g, 4, 0, walk=(0, -1.6, 0, 1.6))
    L.breakable(g, 8, 0, 'Fence')
    L.animal(g, 13, 0.4)
    L.turn(-30)
    h = L.straight(16)
    L.animal(h, 8, 0)
    L.turn(0)
    k = L.straight(14)
    L.animal(k, 6, 0.3)
    L.finish()


@design(26, 'snow')
def level26(L):  # a raised bridge with rollers either side, each sweeping half the way
    f = L.straight(22, 7)
    L.roller(f, 8, -2.9, -0.6, 1.8)
    L.animal(f, 15, 0.8)
    L.ramp(5, 0.8)
    # Wide enough for a full shot from where the first one rests, a metre or two to the side.
    g = L.straight(12, 3.8)
    L.animal(g, 6, 0)
    L.ramp(5, -0.8)
    h = L.straight(20, 7)
    L.roller(h, 8, 2.9, 0.6, 1.8)
    L.animal(h, 4, 0)
    L.animal(h, 14, -0.4)
    L.turn(30)
    k = L.straight(16)
    L.animal(k, 8, 0)
    L.turn(0)
    m = L.straight(12)
    L.animal(m, 5, -0.3)
    L.finish()


@design(27, 'snow')
def level27(L):  # two 90 degree corners in a zigzag; a full shot runs corner to corner
    f = L.straight(20)
    L.animal(f, 11, 0.6)
    L.turn(-45)
    g = L.straight(16)
    L.animal(g, 8, 0)
    L.turn(45)
    h = L.straight(16)
    L.breakable(h, 5, -0.8, 'Crate')
    L.animal(h, 9, 0.3, walk=(0, -1.5, 0, 1.5))
    L.turn(-45)
    k = L.straight(16)
    L.post(k, 6, 2.0)
    L.animal(k, 9, -0.3)
    L.turn(0)
    m = L.straight(14)
    L.animal(m, 6, 0.3)
    L.finish()


@design(28, 'snow')
def level28(L):  # a ferry, alone: it waits for the ball, carries it over and lets it off
    f = L.straight(22)
    L.animal(f, 7, -1)
    L.diamond(f, 12, 1)
    L.ferry(8, deck=4, width=4.6)
    g = L.straight(18)
    L.animal(g, 6, 0)
    L.turn(30)
    h = L.straight(12)
    L.animal(h, 6, 0)
    L.turn(0)
    k = L.straight(14)
    L.block(k, 6, -0.6)
    L.block(k, 6, 0.6)
    L.animal(k, 10, 1.2)
    L.finish()


@design(29, 'snow')
def level29(L):  # a gap, a spinner beside the way and a fork
    f = L.straight(21.5)
    L.animal(f, 15, 0.6)
    L.gap(1.2)
    g = L.straight(14, 7)
    L.animal(g, 4, 0)
    L.spinner(g, 8, 2.3, 2.6, 70)
    risky, safe = L.fork(16, 2.8, 3.4, 1, 6.0)
    L.animal(risky, 6, 0)
    L.animal(risky, 12, 0)
    L.animal(safe, 6, 0)
    L.post(safe, 11, 1.0)
    h = L.straight(16, 6)
    L.animal(h, 7, -0.3, walk=(0, -1.4, 0, 2.4))
    L.finish()


@design(30, 'snow')
def level30(L):  # everything so far: islands with posts, a roller, a bend
    f = L.straight(21.5)
    L.animal(f, 15, 0.6)
    a, b = L.islands(2, 12, 1.0, 5)
    L.post(a, 4, -1.7)
    L.animal(a, 8, 0)
    L.post(b, 4, 1.7)
    L.animal(b, 8, -0.3)
    L.gap(1.0)
    h = L.straight(24, 7)
    L.roller(h, 7, 2.9, 0.6, 2.0)
    L.animal(h, 13, -0.4)
    L.turn(-30)
    k = L.straight(16)
    L.animal(k, 8, 0)
    L.turn(0)
    m = L.straight(14)
    L.animal(m, 6, 0.3)
    L.finish()


# Autumn: the long levels.

@design(31, 'autumn')
def level31(L):  # a breather to start the autumn
    f = L.straight(20)
    L.animal(f, 10, 0.6)
    L.animal(f, 16, -0.3)
    L.turn(-30)
    g = L.straight(16)
    L.breakable(g, 6, 0, 'Barrel')
    L.animal(g, 11, 0.3)
    L.turn(0)
    h = L.straight(20)
    L.animal(h, 6, 0, walk=(0, -2, 0, 2))
    L.diamond(h, 12, 0.5)
    L.animal(h, 15, -0.3)
    L.finish()


@design(32, 'autumn')
def level32(L):  # a raised bridge, a bend and a spinner beside the way
    f = L.straight(22)
    L.animal(f, 15, 0.6)
    L.ramp(5, 0.8)
    # Wide enough for a full shot from where the first one rests, a metre or two to the side.
    g = L.straight(12, 3.8)
    L.animal(g, 6, 0)
    L.ramp(5, -0.8)
    j = L.straight(8, 6)
    L.animal(j, 3, -0.3)
    L.turn(40)
    h = L.straight(16)
    L.animal(h, 8, 0.3, walk=(0, -1.4, 0, 1.4))
    L.turn(0)
    k = L.straight(18, 7)
    L.spinner(k, 7, 2.3, 2.6, 70)
    L.animal(k, 10, -0.4)
    L.animal(k, 15, 0.3)
    L.finish()


@design(33, 'autumn')
def level33(L):  # a fork, then a bend
    # The first shots rest on the pad's near half, leaning towards the safe lane: a wide lane
    # close beside the risky one is in line with them.
    f = L.straight(14)
    L.animal(f, 10, 0.6)
    risky, safe = L.fork(16, 2.8, 4.0, -1, 5.0, pad=8.0)
    L.animal(risky, 6, 0)
    L.animal(risky, 12, 0)
    L.breakable(safe, 7, 0, 'Fence')
    L.animal(safe, 12, 0.3)
    g = L.straight(12, 7)
    L.animal(g, 6, -0.3)
    L.turn(30)
    h = L.straight(16)
    L.animal(h, 8, 0)
    L.turn(0)
    k = L.straight(14)
    L.animal(k, 6, -0.3)
    L.finish()


@design(34, 'autumn')
def level34(L):  # a breather
    f = L.straight(21.5)
    L.animal(f, 15, 0.6)
    L.gap(1.2)
    g = L.straight(18)
    L.animal(g, 5, 0, walk=(0, -2, 0, 2))
    L.animal(g, 10, 0.3)
    L.animal(g, 14, -0.3)
    L.turn(30)
    h = L.straight(16)
    L.animal(h, 8, 0)
    L.turn(0)
    k = L.straight(16)
    L.diamond(k, 6, 0)
    L.animal(k, 11, 0.4)
    L.finish()


@design(35, 'autumn')
def level35(L):  # islands with a walker and a post, a roller where the ball lands, a bend
    f = L.straight(21.5)
    L.animal(f, 15, 0.6)
    a, b = L.islands(2, 12, 1.0, 5)
    L.animal(a, 7, 0, walk=(0, -1.4, 0, 1.4))
    L.post(b, 4, -1.6)
    L.animal(b, 8, 0.3)
    L.gap(1.0)
    k = L.straight(20, 7)
    # It sweeps the left of the way to within a metre of the middle, where the shots come down.
    L.roller(k, 3, -2.9, -1.4, 2.0)
    L.animal(k, 9, 0.4)
    L.animal(k, 15, -0.3)
    L.turn(-30)
    h = L.straight(16)
    L.animal(h, 8, 0)
    L.turn(0)
    m = L.straight(12)
    L.finish()


@design(36, 'autumn')
def level36(L):  # a bend, a short bridge, a spinner beside the way and a raised stretch
    f = L.straight(20)
    L.animal(f, 11, 0.6)
    L.turn(40)
    g = L.straight(16)
    L.animal(g, 8, 0)
    L.turn(0)
    j = L.straight(17)  # a full shot from the corner rests before the bridge
    L.animal(j, 10, -0.3)
    h = L.straight(5, 2.8)
    L.animal(h, 2.5, 0)
    k = L.straight(14, 7)
    L.spinner(k, 6, -2.3, 2.6, -75)
    L.animal(k, 10, 0.4)
    L.ramp(5, 0.8)
    m = L.straight(8)
    L.ramp(5, -0.8)
    n = L.straight(12)
    L.animal(n, 6, 0, walk=(0, -2, 0, 2))
    L.finish()


@design(37, 'autumn')
def level37(L):  # a breather: the gap where the first shots rest alike, then a bend
    f = L.straight(21.5)
    L.animal(f, 15, 0.6)
    L.gap(1.2)
    g = L.straight(14)
    L.block(g, 5, 0)
    L.animal(g, 10, 0.3)
    L.turn(30)
    h = L.straight(16)
    L.animal(h, 8, 0)
    L.turn(0)
    k = L.straight(16)
    L.animal(k, 6, 0.3)
    L.animal(k, 11, -0.3)
    L.finish()


@design(38, 'autumn')
def level38(L):  # a gap, a roller where the ball lands, a fork and a bend
    # 7 m wide from the start: the first shot leans towards the bend far ahead.
    f = L.straight(21.5, 7)
    L.animal(f, 15, 0.6)
    L.gap(1.2)
    g = L.straight(8, 7)
    # It sweeps the right of the way to within a metre of the middle, where the shots come down.
    L.roller(g, 3, 2.9, 1.4, 2.2)
    L.animal(g, 6, -0.3)
    # The risky lane a little wider than level 33's: the shots into it come from further off.
    risky, safe = L.fork(16, 3.2, 3.4, 1, 6.0)
    L.animal(risky, 8, 0)
    L.animal(safe, 5, 0, walk=(-1.5, 0, 1.5, 0))
    L.breakable(safe, 11, 0, 'Barrel')
    h = L.straight(10, 7)
    L.animal(h, 5, 0)
    L.turn(-40)
    k = L.straight(16)
    L.animal(k, 8, 0)
    L.turn(0)
    m = L.straight(14)
    L.animal(m, 6, 0.3)
    L.finish()


@design(39, 'autumn')
def level39(L):  # islands, a spinner, a raised bridge and a roller
    f = L.straight(21.5)
    L.animal(f, 15, 0.6)
    a, b = L.islands(2, 12, 1.0, 5)
    L.animal(a, 8, 0)
    L.post(b, 4, 1.6)
    L.animal(b, 8, -0.3)
    L.gap(1.0)
    h = L.straight(14, 7)
    L.spinner(h, 7, -2.3, 2.6, 70)
    L.animal(h, 10, 0.4)
    L.ramp(5, 0.8)
    k = L.straight(10, 3.2)
    L.animal(k, 5, 0)
    L.ramp(5, -0.8)
    m = L.straight(16, 7)
    L.roller(m, 3, -2.9, -0.6, 2.0)
    L.animal(m, 8, 0.4)
    L.animal(m, 13, -0.3)
    L.finish()


@design(40, 'autumn')
def level40(L):  # the last: an island between gaps, a fork and a spinner
    f = L.straight(21.5)
    L.animal(f, 15, 0.6)
    a, = L.islands(1, 12, 1.0, 5)
    L.animal(a, 8, 0, walk=(0, -1.2, 0, 1.2))
    L.gap(1.0)
    g = L.straight(8)
    L.post(g, 4, -2.2)
    L.animal(g, 5, 0.3)
    risky, safe = L.fork(16, 2.8, 3.4, -1, 6.0)
    L.animal(risky, 8, 0)
    L.animal(safe, 6, 0)
    L.breakable(safe, 11, 0, 'Crate')
    k = L.straight(16, 7)
    L.spinner(k, 7, 2.3, 2.6, -70)
    L.animal(k, 10, -0.4)
    L.finish()


def write(n):
    setting, fn = DESIGNS[n]
    L = Level(n, setting)
    fn(L)
    doc = L.json()
    path = os.path.join(OUT, f'Level {n}.json')
    with open(path, 'w') as out:
        out.write(dumps(doc) + '\n')
    return path


def dumps(doc, indent=0):
    """Two-space layout; short objects and lists of numbers on one line."""
    flat = json.dumps(doc, separators=(', ', ': '))
    if len(flat) + indent <= 100:
        return flat
    pad = ' ' * (indent + 2)
    if isinstance(doc, dict):
        items = [f'{pad}{json.dumps(k)}: {dumps(v, indent + 2)}' for k, v in doc.items()]
        return '{\n' + ',\n'.join(items) + '\n' + ' ' * indent + '}'
    if isinstance(doc, list):
        items = [pad + dumps(v, indent + 2) for v in doc]
        return '[\n' + ',\n'.join(items) + '\n' + ' ' * indent + ']'
    return flat


if __name__ == '__main__':
    wanted = [int(a) for a in sys.argv[1:]] or sorted(DESIGNS)
    for n in wanted:
        print(write(n))
