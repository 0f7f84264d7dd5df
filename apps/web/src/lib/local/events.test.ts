import { describe, expect, it } from 'vitest';
import { WorkspaceEvents } from './events';

describe('workspace events', () => {
  it('reach the listeners of their topic only; a stop ends one subscription', () => {
    const events = new WorkspaceEvents();
    const heard: string[] = [];
    const stop = events.subscribe('projects', () => heard.push('projects'));
    events.subscribe('writing', () => heard.push('writing'));
    events.emit('projects');
    events.emit('save');
    stop();
    events.emit('projects');
    events.emit('writing');
    expect(heard).toEqual(['projects', 'writing']);
  });
});
