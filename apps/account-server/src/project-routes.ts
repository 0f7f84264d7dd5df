// The account server's project routes: the list a device syncs against
// (with its tag, so an unchanged list costs nothing), creating or changing a
// project's fields, and deleting a project. The projects and their members
// stay in the server's tables: every other route reads roles from them.
import { can, presenceColorFor, type CollabRole } from '@ombrail/core';
import { body, failure, ok, type RecordedRequest, type ScriptedAnswer, text } from './http';
import { sha256 } from './sign-in';

const PROJECT_ID = /^[0-9a-z]{26}$/;

export interface Project {
  id: string;
  fields: Record<string, unknown>;
  ownerId: string;
  seq: number;
  createdAt: string;
  updatedAt: string;
}

/** A project as the routes see it: with its members in arrival order, owner first. */
export type ProjectView = Project & { members: [string, CollabRole][] };

export interface ProjectSession {
  userId: string;
}

/** What the project routes need of the account server. */
export interface ProjectHost {
  route(method: string, path: string, handler: (request: RecordedRequest, session: ProjectSession) => ScriptedAnswer): void;
  /** The stored project, a copy to change and hand back to `saveProject`. */
  stored(id: string): Project | undefined;
  saveProject(project: Project): void;
  project(id: string): ProjectView | undefined;
  /** The projects the account is a member of, in the order they were made. */
  projectsOf(userId: string): readonly Project[];
  roleIn(projectId: string, userId: string): CollabRole | null;
  setRole(projectId: string, userId: string, role: CollabRole): void;
  /** A new project's structure document belongs to it from the start. */
  bindStructure(projectId: string): void;
  /** Deletes the project with its members and everything synced to it. */
  removeProject(projectId: string): void;
  userName(userId: string): string | undefined;
  conflictStrategy(userId: string): string;
  unread(userId: string): number;
}

export class ProjectRoutes {
  constructor(private readonly host: ProjectHost) {
    this.routes();
  }

  private routes(): void {
    this.host.route('GET', '/sync/status', (request, session) => {
      // In the order the projects were made, as every account sees them.
      const projects = this.host.projectsOf(session.userId).map((project) => this.projectJson(this.host.project(project.id)!, session.userId));
      const data = { projects, conflict_strategy: this.host.conflictStrategy(session.userId), notifications_unread: this.host.unread(session.userId) };
      // One tag per account's view: it changes whenever anything it shows does.
      const etag = `"${sha256(JSON.stringify(data)).slice(0, 32)}"`;
      if (request.headers['if-none-match'] === etag) return { status: 304, headers: { ETag: etag } };
      return ok(data, { headers: { ETag: etag } });
    });

    this.host.route('PUT', '/projects/:id', (request, session) => {
      const id = request.path.split('/').at(-1)!;
      if (!PROJECT_ID.test(id)) return failure(422, { code: 'validation_failed' });
      const now = new Date().toISOString();
      let project = this.host.stored(id);
      if (!project) {
        project = { id, fields: {}, ownerId: session.userId, seq: 0, createdAt: now, updatedAt: now };
        this.host.setRole(id, session.userId, 'owner');
        this.host.bindStructure(id);
      } else if (!can(this.host.roleIn(project.id, session.userId), 'manage')) {
        return failure(403, { code: 'forbidden' });
      }
      Object.assign(project.fields, body(request));
      project.updatedAt = now;
      this.host.saveProject(project);
      return ok(this.projectJson(this.host.project(id)!, session.userId));
    });

    this.host.route('DELETE', '/projects/:id', (request, session) => {
      const project = this.host.project(request.path.split('/').at(-1)!);
      if (!project) return failure(404, { code: 'not_found' });
      if (!can(this.host.roleIn(project.id, session.userId), 'delete')) return failure(403, { code: 'forbidden' });
      this.host.removeProject(project.id);
      return { status: 204 };
    });
  }

  private projectJson(project: ProjectView, userId: string) {
    const members = project.members.map(([id, role], rank) => ({
      id,
      name: this.host.userName(id) ?? '',
      role,
      color: presenceColorFor(rank),
    }));
    return {
      id: project.id,
      title: text(project.fields.title),
      subtitle: text(project.fields.subtitle),
      type: text(project.fields.type) || 'novel',
      language: text(project.fields.language) || 'fr',
      cover_tone: text(project.fields.cover_tone) || 'blue',
      words: typeof project.fields.words === 'number' ? project.fields.words : 0,
      word_goal: project.fields.word_goal ?? null,
      deadline: project.fields.deadline ?? null,
      encrypted: false,
      conflict_strategy: project.fields.conflict_strategy ?? null,
      archived: project.fields.archived === true,
      trashed_at: project.fields.trashed_at ?? null,
      seq: project.seq,
      role: this.host.roleIn(project.id, userId),
      members: members.slice(0, 5),
      members_count: members.length,
      created_at: project.createdAt,
      updated_at: project.updatedAt,
    };
  }
}
